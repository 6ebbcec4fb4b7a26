#pragma once
// Zooms a dialog or form laid out in dialog units (DialogLayout.h): its font grows by the
// factor and every control placed in dialog units is placed again with base units grown
// alike, so at 1.0 everything stands exactly where the layout put it.

class QWidget;

// zoom: 1.0 for the layout as drawn; 1.5, 2.0, 3.0 and so on.
void ZoomDialog(QWidget* dialog, double zoom);

// The factor last given to ZoomDialog; 1.0 for a dialog never zoomed.
[[nodiscard]] double DialogZoomOf(const QWidget* dialog);
