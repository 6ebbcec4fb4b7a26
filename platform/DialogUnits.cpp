/*
 * Converts dialog units to pixels, in integer arithmetic at the drawn size and in floating point
 * when a zoom factor is given.
 */
#include "platform/DialogUnits.h"

#include <cmath>

// Rounded to the nearest pixel, as the dialog manager does.
int DialogUnitsToPixelsX(int units, const DialogBaseUnits& base) {
    // Adding half the divisor makes the truncating division round to nearest for products of zero
    // or more: 7 units at width 6 give (42 + 2) / 4 = 11.
    return (units * base.averageCharWidth + 2) / 4;
}

int DialogUnitsToPixelsY(int units, const DialogBaseUnits& base) {
    return (units * base.charHeight + 4) / 8;
}

PixelRect DialogRectToPixels(int x, int y, int width, int height, const DialogBaseUnits& base) {
    return {DialogUnitsToPixelsX(x, base), DialogUnitsToPixelsY(y, base),
            DialogUnitsToPixelsX(width, base), DialogUnitsToPixelsY(height, base)};
}

int DialogUnitsToPixelsX(int units, const DialogBaseUnits& base, double zoom) {
    // Zoom is applied before the single rounding: 7 units at width 6 and zoom 1.5 are 15.75, so
    // 16, whereas scaling the rounded 11 would give 16.5.
    return static_cast<int>(std::lround(units * base.averageCharWidth * zoom / 4.0));
}

int DialogUnitsToPixelsY(int units, const DialogBaseUnits& base, double zoom) {
    return static_cast<int>(std::lround(units * base.charHeight * zoom / 8.0));
}

PixelRect DialogRectToPixels(int x, int y, int width, int height, const DialogBaseUnits& base,
                             double zoom) {
    return {DialogUnitsToPixelsX(x, base, zoom), DialogUnitsToPixelsY(y, base, zoom),
            DialogUnitsToPixelsX(width, base, zoom), DialogUnitsToPixelsY(height, base, zoom)};
}
