/*
 * Paints an item in two steps: the style draws everything but the text, then the text is drawn
 * separately with the delegate's own tab distance.
 */
#include "monitor/ui/TabStopDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QTextOption>

CTabStopDelegate::CTabStopDelegate(int tabStopPixels, QObject* parent)
    : QStyledItemDelegate(parent), m_tabStopPixels(tabStopPixels) {}

void CTabStopDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QString text = item.text;
    // Cleared after being copied, or the style would draw the text a second time.
    item.text.clear();
    const QStyle* style = item.widget != nullptr ? item.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);

    QTextOption textOption(Qt::AlignLeft | Qt::AlignVCenter);
    textOption.setWrapMode(QTextOption::NoWrap);
    // Stops count from the left of textRect: with 40, a short first column puts the second at 40.
    textOption.setTabStopDistance(m_tabStopPixels);
    const QRect textRect = item.rect.adjusted(3, 0, -1, 0);
    painter->save();
    painter->setPen(item.palette.color(
        (item.state & QStyle::State_Selected) != 0 ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(textRect, text, textOption);
    painter->restore();
}
