#pragma once
// Places widgets in dialog units of their dialog's font, so forms keep their proportions at
// any font size or screen scale.

#include <QFont>

#include "platform/DialogUnits.h"

class QWidget;

[[nodiscard]] DialogBaseUnits BaseUnitsOf(const QFont& font);

// Moves and sizes the widget to (x, y, width, height) in dialog units of `dialog`'s font.
void PlaceInDialogUnits(QWidget* widget, const QWidget* dialog, int x, int y, int width,
                        int height);

// Moves the widget's top-left corner to (x, y) dialog units and sizes it to its contents.
void PlaceAtDialogUnits(QWidget* widget, const QWidget* dialog, int x, int y);

// Sizes a dialog's client area to width x height dialog units.
void SizeInDialogUnits(QWidget* dialog, int width, int height);

// Each of the three records the dialog units it was given on the widget, so that ZoomDialog
// (DialogZoom.h) can place it again at another scale.
inline constexpr char kDialogRectProperty[] = "dialogRect";
inline constexpr char kDialogPosProperty[] = "dialogPos";
inline constexpr char kDialogSizeProperty[] = "dialogSize";
