/*
 * Answers tooltip requests on a list's viewport, so that a row too wide to be seen whole shows its
 * full text. A filter installed on the viewport finds the row under the mouse, measures its
 * display text against the visible width, and either shows the tip or takes down the one still up.
 */
#include "platform/ListLineTips.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

#include <algorithm>

namespace {

constexpr int kTextMargins = 6;  // pixels a list item keeps around its text

class LineTipFilter : public QObject {
public:
    // The list becomes the filter's parent and deletes it, so m_list needs no ownership of its
    // own.
    explicit LineTipFilter(QAbstractItemView* list) : QObject(list), m_list(list) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_list->viewport() || event->type() != QEvent::ToolTip) {
            return false;
        }
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = m_list->indexAt(help->pos());
        const QString line = index.isValid() ? index.data(Qt::DisplayRole).toString() : QString();
        const QRect shown = m_list->visualRect(index);
        if (line.isEmpty() || !LineIsCut(line, shown)) {
            QToolTip::hideText();
            event->ignore();
            // True ends the handling here, so the view's own tooltip code doesn't run as well.
            return true;
        }
        QToolTip::showText(help->globalPos(), line, m_list->viewport());
        return true;
    }

private:
    // Wider than what the row shows of it inside the viewport (a tab counted as a wide gap).
    bool LineIsCut(const QString& line, const QRect& shown) const {
        const QString measured = QString(line).replace('\t', QStringLiteral("        "));
        const int textWidth = m_list->fontMetrics().horizontalAdvance(measured) + kTextMargins;
        // QRect::right() is left + width - 1, hence the + 1. A row 300 wide starting at 0 in a 200
        // wide viewport has min(300, 200) - 0 = 200 pixels of room.
        const int room = std::min(shown.right() + 1, m_list->viewport()->width()) - shown.left();
        return textWidth > room;
    }

    QAbstractItemView* m_list;
};

}  // namespace

void ShowLongLinesAsTips(QAbstractItemView* list) {
    list->viewport()->installEventFilter(new LineTipFilter(list));
}
