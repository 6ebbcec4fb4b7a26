/*
 * Turns positions given in dialog units into pixel geometry, using base units measured from the
 * dialog's font at the time of the call. The dialog's font should therefore be set before anything
 * is placed. The raw units are stored as dynamic properties because the rounded pixels could not
 * be scaled again exactly.
 */
#include "platform/DialogLayout.h"

#include <QFontMetrics>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QVariant>
#include <QWidget>

DialogBaseUnits BaseUnitsOf(const QFont& font) {
    const QFontMetrics metrics(font);
    // The average width of the 52 letters, rounded, as dialog base units are measured.
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Adding 1 before halving rounds to nearest: 390 pixels for all letters give 390 / 26 = 15,
    // then 16 / 2 = 8 for an average of 7.5.
    return {(letters / 26 + 1) / 2, metrics.height()};
}

void PlaceInDialogUnits(QWidget* widget, const QWidget* dialog, int x, int y, int width,
                        int height) {
    const PixelRect rect = DialogRectToPixels(x, y, width, height, BaseUnitsOf(dialog->font()));
    widget->setGeometry(rect.x, rect.y, rect.width, rect.height);
    widget->setProperty(kDialogRectProperty, QRect(x, y, width, height));
}

void PlaceAtDialogUnits(QWidget* widget, const QWidget* dialog, int x, int y) {
    const PixelRect at = DialogRectToPixels(x, y, 0, 0, BaseUnitsOf(dialog->font()));
    widget->move(at.x, at.y);
    widget->resize(widget->sizeHint());
    widget->setProperty(kDialogPosProperty, QPoint(x, y));
}

void SizeInDialogUnits(QWidget* dialog, int width, int height) {
    const PixelRect rect = DialogRectToPixels(0, 0, width, height, BaseUnitsOf(dialog->font()));
    dialog->setFixedSize(rect.width, rect.height);
    dialog->setProperty(kDialogSizeProperty, QSize(width, height));
}
