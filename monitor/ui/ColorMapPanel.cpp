/*
 * Turns each map into an image once, in SetMap, so that painting only scales it. SetMap uses the
 * mask and colour held at that moment: SetChannel must come first, and a later change of channel
 * shows only with the next map.
 */
#include "monitor/ui/ColorMapPanel.h"

#include <QPainter>

#include <array>

#include "monitor/core/ColorMapPicture.h"
#include "monitor/ui/BottomUpImage.h"

namespace {

constexpr int kMapWidth = 88;
constexpr int kMapHeight = 72;

}  // namespace

CColorMapPanel::CColorMapPanel(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
}

void CColorMapPanel::SetChannel(std::uint8_t mask, std::uint32_t colour) {
    m_mask = mask;
    m_colour = colour;
}

void CColorMapPanel::SetMap(const std::uint8_t* map) {
    // BottomUpBgrImage reads 88 x 72 x 3 = 19008 bytes, so the buffer must hold at least that.
    std::array<std::uint8_t, kMapPictureBytes> picture;
    BuildColorMapPicture(map, m_mask, m_colour, picture.data());
    m_image = BottomUpBgrImage(picture.data(), kMapWidth, kMapHeight);
}

void CColorMapPanel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    const QRect client = contentsRect();
    QPainter painter(this);
    painter.setClipRect(client);
    if (!m_image.isNull()) {
        // Adding 0.5 rounds to the nearest pixel: at zoom 1.3 the height 93.6 becomes 94, not 93.
        const QSize shown(static_cast<int>(kMapWidth * m_zoom + 0.5),
                          static_cast<int>(kMapHeight * m_zoom + 0.5));
        painter.drawImage(QRect(client.topLeft(), shown), m_image);
    } else {
        painter.fillRect(client, QColor(0, 0, 128));
    }
}
