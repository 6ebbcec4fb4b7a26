#include "camtool/PreviewWindow.h"

#include <QPainter>

#include "camtool/CameraSetup.h"

PreviewWindow::PreviewWindow(QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setWindowTitle(kPreviewTitle);
    // Only the frames paint this window; nothing is erased between them.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PreviewWindow::ShowDisplay(const CameraSetup& setup) {
    const QImage bottomUpBgr(setup.displayBuffer.data(), setup.displayWidth, setup.displayHeight,
                             setup.displayWidth * 3, QImage::Format_RGB888);
    m_picture = bottomUpBgr.rgbSwapped().mirrored().convertToFormat(QImage::Format_RGB32);
    ++m_framesShown;
    repaint();
}

void PreviewWindow::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    if (m_picture.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    painter.drawImage(rect(), m_picture);
}
