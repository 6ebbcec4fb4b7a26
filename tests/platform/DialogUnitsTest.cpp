// Guards the dialog-unit conversion that lays out every form, at any zoom.
#include <gtest/gtest.h>

#include "platform/DialogUnits.h"

namespace {

// Checks the conversion from dialog units to pixels against figures worked out by hand: a
// horizontal unit is a quarter of the base width, a vertical one an eighth of the base height, and
// the result is rounded to the nearest pixel. The first test varies the base units, the second
// adds a zoom factor.
TEST(DialogUnits, ScaleWithTheFontAsDialogBaseUnitsDo) {
    const DialogBaseUnits classic{6, 13};
    const PixelRect rect = DialogRectToPixels(31, 7, 130, 90, classic);
    EXPECT_EQ(rect.x, 47);  // 31 * 6 / 4 = 46.5, rounded
    EXPECT_EQ(rect.y, 11);  // 7 * 13 / 8 = 11.4
    EXPECT_EQ(rect.width, 195);
    EXPECT_EQ(rect.height, 146);  // 90 * 13 / 8 = 146.25

    const DialogBaseUnits large{12, 26};
    // Doubling holds exactly here because 548 * 6 / 4 = 822 is whole; 31 units would give 93
    // against 2 * 47.
    EXPECT_EQ(DialogUnitsToPixelsX(548, large), 2 * DialogUnitsToPixelsX(548, classic));
    EXPECT_EQ(DialogUnitsToPixelsY(340, large), 1105);  // 340 * 26 / 8 = 1105
}

TEST(DialogUnits, AtAZoomPlacesGrowByTheFactorAndOneIsTheLayoutAsDrawn) {
    const DialogBaseUnits classic{6, 13};
    for (int units = 0; units <= 600; ++units) {
        ASSERT_EQ(DialogUnitsToPixelsX(units, classic, 1.0), DialogUnitsToPixelsX(units, classic))
            << units;
        ASSERT_EQ(DialogUnitsToPixelsY(units, classic, 1.0), DialogUnitsToPixelsY(units, classic))
            << units;
    }
    const struct {
        double zoom;
        PixelRect expected;
    } cases[] = {
        {1.5, {70, 17, 293, 219}},   // 46.5 * 1.5 = 69.75; 146.25 * 1.5 = 219.4
        {2.0, {93, 23, 390, 293}},   // 93, 22.75, 390, 292.5
        {3.0, {140, 34, 585, 439}},  // 139.5, 34.1, 585, 438.75
    };
    for (const auto& c : cases) {
        // The zoom applies before rounding: at 2.0, x is 46.5 * 2 = 93, not twice the rounded 47.
        const PixelRect rect = DialogRectToPixels(31, 7, 130, 90, classic, c.zoom);
        EXPECT_EQ(rect.x, c.expected.x) << c.zoom;
        EXPECT_EQ(rect.y, c.expected.y) << c.zoom;
        EXPECT_EQ(rect.width, c.expected.width) << c.zoom;
        EXPECT_EQ(rect.height, c.expected.height) << c.zoom;
    }
}

}  // namespace
