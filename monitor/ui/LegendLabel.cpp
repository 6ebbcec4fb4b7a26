/*
 * Paints its stored text unwrapped from the top left, measuring the tab stops from the current
 * font at each paint.
 */
#include "monitor/ui/LegendLabel.h"

#include <QPainter>
#include <QTextOption>

CLegendLabel::CLegendLabel(const QString& text, QWidget* parent) : QWidget(parent), m_text(text) {}

void CLegendLabel::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(8 * fontMetrics().averageCharWidth());
    painter.drawText(QRectF(rect()), m_text, option);
}
