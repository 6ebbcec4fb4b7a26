/*
 * Draws the camera picture centred in a sunken frame, or a dark blue rectangle of the same size
 * until GetBuffer has first been called. The panel owns the buffer and the caller fills it through
 * the returned reference.
 */
#include "monitor/PhotoPanel.h"

#include <QPainter>

#include "monitor/BottomUpImage.h"

CPhotoPanel::CPhotoPanel(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
}

CPhotoPanel::~CPhotoPanel() = default;

FrameBuffer& CPhotoPanel::GetBuffer() {
    if (!m_picture) {
        // Left as it comes: the poll decodes into it before the panel is next painted.
        m_picture = std::make_unique<FrameBuffer>();
    }
    return *m_picture;
}

void CPhotoPanel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    const QRect client = contentsRect();
    // Goes negative when the panel is smaller than the picture; the clip below then protects the
    // frame's border.
    const QPoint origin(client.left() + (client.width() - kFrameWidth) / 2,
                        client.top() + (client.height() - kFrameHeight) / 2);
    QPainter painter(this);
    painter.setClipRect(client);
    if (m_picture) {
        painter.drawImage(origin, BottomUpBgrImage(m_picture->data(), kFrameWidth, kFrameHeight));
    } else {
        painter.fillRect(QRect(origin, QSize(kFrameWidth, kFrameHeight)), QColor(0, 0, 128));
    }
}
