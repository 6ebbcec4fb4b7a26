#pragma once
// Where a window goes so that it leaves another one visible: beside it, else above or below
// it, always inside the screen's available area.

#include "camtool/PreviewGeometry.h"

// The place for a window of width x height (pixels) beside `keepVisible`, `gap` pixels apart:
// right of it, else left, else below, else above, the first that fits in `area`. When none
// fits, right of it pushed back into `area` (it then covers part of `keepVisible`).
[[nodiscard]] ScreenRect PlaceBeside(const ScreenRect& keepVisible, int width, int height,
                                     const ScreenRect& area, int gap);
