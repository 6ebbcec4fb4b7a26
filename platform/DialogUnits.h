#pragma once
// Dialog units: positions and sizes scale with the dialog font, 4 horizontal units to the
// font's average character width and 8 vertical units to its height.

struct DialogBaseUnits {
    int averageCharWidth;  // pixels
    int charHeight;        // pixels
};

struct PixelRect {
    int x, y, width, height;
};

[[nodiscard]] int DialogUnitsToPixelsX(int units, const DialogBaseUnits& base);
[[nodiscard]] int DialogUnitsToPixelsY(int units, const DialogBaseUnits& base);
[[nodiscard]] PixelRect DialogRectToPixels(int x, int y, int width, int height,
                                           const DialogBaseUnits& base);

// The same at a zoom factor (1.0: exactly the conversions above), rounded to the nearest pixel.
[[nodiscard]] int DialogUnitsToPixelsX(int units, const DialogBaseUnits& base, double zoom);
[[nodiscard]] int DialogUnitsToPixelsY(int units, const DialogBaseUnits& base, double zoom);
[[nodiscard]] PixelRect DialogRectToPixels(int x, int y, int width, int height,
                                           const DialogBaseUnits& base, double zoom);
