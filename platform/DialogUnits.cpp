#include "platform/DialogUnits.h"

// Rounded to the nearest pixel, as the dialog manager does.
int DialogUnitsToPixelsX(int units, const DialogBaseUnits& base) {
    return (units * base.averageCharWidth + 2) / 4;
}

int DialogUnitsToPixelsY(int units, const DialogBaseUnits& base) {
    return (units * base.charHeight + 4) / 8;
}

PixelRect DialogRectToPixels(int x, int y, int width, int height, const DialogBaseUnits& base) {
    return {DialogUnitsToPixelsX(x, base), DialogUnitsToPixelsY(y, base),
            DialogUnitsToPixelsX(width, base), DialogUnitsToPixelsY(height, base)};
}
