/*
 * Lays a translucent black child widget with centred bold text over a panel and matches the
 * panel's size by filtering its resize events.
 */
#include "monitor/ui/PanelShade.h"

#include <QEvent>
#include <QPainter>

namespace {

constexpr int kVeilAlpha = 150;  // of 255: the old picture stays recognisable behind it

}  // namespace

CPanelShade::CPanelShade(QWidget* panel, const QString& text) : QWidget(panel), m_text(text) {
    setObjectName(QStringLiteral("panelShade"));
    // Mouse events pass through to the panel beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(panel->rect());
    panel->installEventFilter(this);
    // Qt shows a child along with its parent unless it was hidden explicitly, so the veil stays
    // away until shown.
    hide();
}

bool CPanelShade::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    }
    return QWidget::eventFilter(watched, event);
}

void CPanelShade::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, kVeilAlpha));
    QFont font = painter.font();
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(rect().adjusted(2, 2, -2, -2), Qt::AlignCenter | Qt::TextWordWrap, m_text);
}
