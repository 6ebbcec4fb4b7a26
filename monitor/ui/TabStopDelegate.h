#pragma once
// Draws list items with their tabs expanded to fixed tab stops, so tab-separated columns line
// up as in a list box with tab stops.

#include <QStyledItemDelegate>

class CTabStopDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    CTabStopDelegate(int tabStopPixels, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    void SetTabStopPixels(int pixels) { m_tabStopPixels = pixels; }

private:
    int m_tabStopPixels;
};
