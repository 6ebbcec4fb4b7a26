/*
 * Rescales a laid-out dialog from the dialog units stored on its widgets rather than from their
 * current pixels, so repeated zooms do not pile up rounding errors. The unzoomed font and the last
 * factor are kept as dynamic properties on the dialog itself, so no separate table of zoomed
 * dialogs is needed.
 */
#include "platform/DialogZoom.h"

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QVariant>
#include <QWidget>

#include "platform/DialogLayout.h"

namespace {

constexpr char kBaseFontProperty[] = "dialogBaseFont";
constexpr char kZoomProperty[] = "dialogZoom";

// Scales whichever size the font was specified with, as QFont reports -1 for the other one. Pixel
// sizes are whole numbers, so 0.5 is added to round: 13 at 1.5 is 19.5 and becomes 20.
QFont ZoomedFont(QFont font, double zoom) {
    if (font.pointSizeF() > 0) {
        font.setPointSizeF(font.pointSizeF() * zoom);
    } else if (font.pixelSize() > 0) {
        font.setPixelSize(static_cast<int>(font.pixelSize() * zoom + 0.5));
    }
    return font;
}

}  // namespace

void ZoomDialog(QWidget* dialog, double zoom) {
    // The font the layout was drawn with is kept from the first zoom on.
    if (!dialog->property(kBaseFontProperty).isValid()) {
        dialog->setProperty(kBaseFontProperty, dialog->font());
    }
    const QFont baseFont = dialog->property(kBaseFontProperty).value<QFont>();
    // Measured from the unzoomed font, because the conversions below apply the factor themselves;
    // the zoomed font would scale everything twice.
    const DialogBaseUnits base = BaseUnitsOf(baseFont);
    // Set before the controls are placed, since the size hints read below depend on the font they
    // inherit.
    dialog->setFont(ZoomedFont(baseFont, zoom));
    dialog->setProperty(kZoomProperty, zoom);

    // The search covers nested children too; a control with neither property keeps its geometry.
    for (QWidget* control : dialog->findChildren<QWidget*>()) {
        if (const QVariant r = control->property(kDialogRectProperty); r.isValid()) {
            const QRect units = r.toRect();
            const PixelRect at =
                DialogRectToPixels(units.x(), units.y(), units.width(), units.height(), base, zoom);
            control->setGeometry(at.x, at.y, at.width, at.height);
        } else if (const QVariant p = control->property(kDialogPosProperty); p.isValid()) {
            const QPoint units = p.toPoint();
            const PixelRect at = DialogRectToPixels(units.x(), units.y(), 0, 0, base, zoom);
            control->move(at.x, at.y);
            control->resize(control->sizeHint());
        }
    }
    if (const QVariant s = dialog->property(kDialogSizeProperty); s.isValid()) {
        const QSize units = s.toSize();
        const PixelRect size = DialogRectToPixels(0, 0, units.width(), units.height(), base, zoom);
        dialog->setFixedSize(size.width, size.height);
    }
}

double DialogZoomOf(const QWidget* dialog) {
    const QVariant zoom = dialog->property(kZoomProperty);
    return zoom.isValid() ? zoom.toDouble() : 1.0;
}
