/*
 * Keeps the latest frame as a QImage and paints it centred, or a navy block of the same size while
 * there is none.
 */
#include "monitor/ui/PhotoPanel.h"

#include <QPainter>

#include "monitor/ui/BottomUpImage.h"

CPhotoPanel::CPhotoPanel(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
}

void CPhotoPanel::SetPicture(const FrameBuffer& frame) {
    m_image = BottomUpBgrImage(frame.data(), kFrameWidth, kFrameHeight);
}

void CPhotoPanel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    const QRect client = contentsRect();
    // Rounded to the nearest pixel: at zoom 1.5 the picture takes 264 x 216.
    const QSize shown(static_cast<int>(kFrameWidth * m_zoom + 0.5),
                      static_cast<int>(kFrameHeight * m_zoom + 0.5));
    // A picture larger than the client area gets a negative offset, so the clip crops both sides:
    // 264 in 200 starts at -32.
    const QRect target(QPoint(client.left() + (client.width() - shown.width()) / 2,
                              client.top() + (client.height() - shown.height()) / 2),
                       shown);
    QPainter painter(this);
    painter.setClipRect(client);
    if (!m_image.isNull()) {
        // Without SmoothPixmapTransform a scaled image is drawn pixel by pixel.
        painter.drawImage(target, m_image);
    } else {
        painter.fillRect(target, QColor(0, 0, 128));
    }
}
