// Guards the dialog-unit conversion that lays out every form.
#include <gtest/gtest.h>

#include "platform/DialogUnits.h"

namespace {

TEST(DialogUnits, ScaleWithTheFontAsDialogBaseUnitsDo) {
    const DialogBaseUnits classic{6, 13};
    const PixelRect rect = DialogRectToPixels(31, 7, 130, 90, classic);
    EXPECT_EQ(rect.x, 47);  // 31 * 6 / 4 = 46.5, rounded
    EXPECT_EQ(rect.y, 11);  // 7 * 13 / 8 = 11.4
    EXPECT_EQ(rect.width, 195);
    EXPECT_EQ(rect.height, 146);  // 90 * 13 / 8 = 146.25

    const DialogBaseUnits large{12, 26};
    EXPECT_EQ(DialogUnitsToPixelsX(548, large), 2 * DialogUnitsToPixelsX(548, classic));
    EXPECT_EQ(DialogUnitsToPixelsY(340, large), 1105);  // 340 * 26 / 8 = 1105
}

}  // namespace
