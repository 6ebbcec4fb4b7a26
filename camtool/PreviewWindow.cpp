#include "camtool/PreviewWindow.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTimer>

#include "camtool/CameraSetup.h"

PreviewWindow::PreviewWindow(QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setWindowTitle(kPreviewTitle);
    // Only the frames paint this window; nothing is erased between them.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_shown.start();
    // Takes the hint away even when no picture comes to repaint the window (the loop pumps
    // events, so the timer fires).
    QTimer::singleShot(kPreviewHintMs + 50, this, [this] { repaint(); });
}

QString PreviewWindow::Notice() const {
    if (m_finishingSound) {
        return kPreviewFinishingSound;
    }
    return m_shown.elapsed() < kPreviewHintMs ? QString(kPreviewStopHint) : QString();
}

void PreviewWindow::ShowFinishingSound() {
    m_finishingSound = true;
    repaint();
}

void PreviewWindow::ShowDisplay(const CameraSetup& setup) {
    ShowDisplay(setup.displayBuffer.data(), setup.displayWidth, setup.displayHeight);
}

void PreviewWindow::ShowDisplay(const std::uint8_t* bottomUpBgr, int width, int height) {
    const QImage picture(bottomUpBgr, width, height, width * 3, QImage::Format_RGB888);
    m_picture = picture.rgbSwapped().mirrored().convertToFormat(QImage::Format_RGB32);
    ++m_framesShown;
    repaint();
}

void PreviewWindow::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    if (m_picture.isNull()) {
        painter.fillRect(rect(), Qt::black);
    } else {
        painter.drawImage(rect(), m_picture);
    }
    const QString notice = Notice();
    if (notice.isEmpty()) {
        return;
    }
    // Small, in the top-left corner, on a dark band that keeps it readable on any picture.
    const QFontMetrics metrics(font());
    const int margin = metrics.height() / 2;
    QRect band = metrics.boundingRect(notice).adjusted(-margin, -margin / 2, margin, margin / 2);
    band.moveTopLeft(QPoint(margin, margin));
    painter.fillRect(band, QColor(0, 0, 0, 160));
    painter.setPen(Qt::white);
    painter.drawText(band, Qt::AlignCenter, notice);
}
