/*
 * Keeps one slot per object kind and redraws the whole radar from those slots on each paint.
 * ShowSlot and HideSlot only change a slot and schedule a repaint; positions stay in radar units
 * until paintEvent asks the geometry functions for pixels. Init must run before a slot can appear,
 * because slots without a kind are skipped.
 */
#include "monitor/ui/RadarPanel.h"

#include <QPainter>

#include "monitor/core/RadarGeometry.h"

namespace {

// Red sits in the lowest byte: 0xFF8000 gives red 0, green 128, blue 255.
QColor ColourOf(std::uint32_t colour) {
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

}  // namespace

CRadarPanel::CRadarPanel(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
}

void CRadarPanel::Init(const RadarKind* kinds, const QImage& background) {
    // The slots keep pointers into kinds, so the array needs an entry for every slot and must
    // outlive its use here.
    for (std::size_t n = 0; n < m_slots.size(); ++n) {
        m_slots[n] = Slot{&kinds[n], false, 0, 0};
    }
    m_background = background;
}

void CRadarPanel::ShowSlot(int slot, int x, int y) {
    Slot& target = m_slots[static_cast<std::size_t>(slot)];
    target.shown = true;
    target.x = x;
    target.y = y;
    update();
}

void CRadarPanel::HideSlot(int slot) {
    m_slots[static_cast<std::size_t>(slot)].shown = false;
    update();
}

void CRadarPanel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    const QRect client = contentsRect();
    QPainter painter(this);
    painter.setClipRect(client);
    painter.translate(client.topLeft());
    painter.scale(m_zoom, m_zoom);
    QFont unzoomed = font();
    // Cancels the painter's scaling for text: 9 pt at zoom 2 is set as 4.5 pt and comes out as 9
    // pt.
    unzoomed.setPointSizeF(unzoomed.pointSizeF() / m_zoom);
    painter.setFont(unzoomed);
    // The layout works in unscaled units: 301 client pixels at zoom 2 round to a width of 151.
    const int width = static_cast<int>(client.width() / m_zoom + 0.5);
    const int height = static_cast<int>(client.height() / m_zoom + 0.5);
    const RadarLayout layout = ComputeRadarLayout(width, height);

    painter.fillRect(QRect(0, 0, width, height), QColor(200, 200, 200));

    // Labels first, so the white square never hides a point drawn later.
    const QFontMetrics metrics(painter.font());
    for (int slot = 0; slot < kRadarSlots; ++slot) {
        const Slot& s = m_slots[static_cast<std::size_t>(slot)];
        if (!s.shown || s.kind == nullptr) {
            continue;
        }
        const QString label = QString::fromUtf8(s.kind->label);
        const Point anchor = LabelAnchor(layout, slot);
        // A right-aligned label ends at its anchor, so it starts its own width further left; the
        // metrics use the reduced font, which keeps that width in layout units.
        const int x =
            LabelRightAligned(slot) ? anchor.x - metrics.horizontalAdvance(label) : anchor.x;
        painter.setPen(ColourOf(s.kind->colour));
        painter.drawText(QPoint(x, anchor.y), label);
    }

    painter.fillRect(QRect(layout.x0, 0, layout.side, layout.side), Qt::white);
    if (!m_background.isNull()) {
        const Point corner = BackgroundTopLeft(layout, m_background.width(), m_background.height());
        painter.drawImage(QPoint(corner.x, corner.y), m_background);
    }

    for (int slot = 0; slot < kRadarSlots; ++slot) {
        const Slot& s = m_slots[static_cast<std::size_t>(slot)];
        if (!s.shown || s.kind == nullptr) {
            continue;
        }
        const QColor colour = ColourOf(s.kind->colour);
        const PixelRect square = SlotPointRect(layout, s.x, s.y);
        // The square's right and bottom are exclusive, so plain differences give its size.
        painter.fillRect(QRect(QPoint(square.left, square.top),
                               QSize(square.right - square.left, square.bottom - square.top)),
                         colour);
        const Point point = SlotPoint(layout, s.x, s.y);
        const Point anchor = LabelAnchor(layout, slot);
        painter.setPen(QPen(colour, 1, Qt::DotLine));
        painter.drawLine(QPoint(point.x, point.y), QPoint(anchor.x, anchor.y));
    }
}
