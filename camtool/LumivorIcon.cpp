/*
 * Draws the icon in code at three sizes, each rendered from the same shapes rather than scaled
 * from one bitmap.
 */
#include "camtool/LumivorIcon.h"

#include <QPainter>
#include <QPixmap>

namespace {

QPixmap DrawHead(int size) {
    QPixmap pixmap(size, size);
    // A new QPixmap starts with undefined content, so the corners need clearing.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Shapes use a 32-unit grid: at size 48 the factor is 1.5, making the 4-unit eye 6 pixels
    // wide.
    painter.scale(size / 32.0, size / 32.0);
    // Ears, head, the dark visor with its camera eye, the muzzle.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(90, 90, 100));
    painter.drawEllipse(QRectF(1, 4, 8, 14));
    painter.drawEllipse(QRectF(23, 4, 8, 14));
    painter.setBrush(QColor(225, 225, 230));
    // Painted after the ears to cover their inner edges, x 5 to 9 on the left.
    painter.drawRoundedRect(QRectF(5, 3, 22, 24), 9, 9);
    painter.setBrush(QColor(30, 30, 40));
    painter.drawRoundedRect(QRectF(8, 9, 16, 8), 4, 4);
    painter.setBrush(QColor(255, 60, 60));
    painter.drawEllipse(QRectF(14, 11, 4, 4));
    painter.setBrush(QColor(190, 190, 200));
    painter.drawRoundedRect(QRectF(11, 20, 10, 9), 4, 4);
    return pixmap;
}

}  // namespace

QIcon LumivorIcon() {
    QIcon icon;
    for (const int size : {16, 32, 48}) {
        icon.addPixmap(DrawHead(size));
    }
    return icon;
}
