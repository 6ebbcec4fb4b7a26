// Guards where a window goes so that the status window beside it stays visible.
#include <gtest/gtest.h>

#include "camtool/PlaceBeside.h"

namespace {

// Compares the position PlaceBeside picks for a window with worked-out rectangles, then uses
// Overlap to confirm that the rectangle to keep in sight stays uncovered. Overlap is strict, so
// rectangles that merely touch do not count.
bool Overlap(const ScreenRect& a, const ScreenRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

struct PlaceCase {
    const char* what;
    ScreenRect keep;
    int width, height;
    ScreenRect expected;
};

TEST(PlaceBeside, TakesTheFirstSideThatFitsInTheAvailableArea) {
    const ScreenRect area{0, 30, 1280, 994};  // a panel above
    // With the gap of 8, the place right of the first rectangle is 500 + 280 + 8 = 788, and left
    // of the second it is 900 - 8 - 250 = 642. The area ends at 30 + 994 = 1024, so a window 200
    // high is moved up to 824.
    const PlaceCase cases[] = {
        {"room on the right", {500, 300, 280, 400}, 250, 200, {788, 300, 250, 200}},
        {"right edge: left instead", {900, 300, 280, 400}, 250, 200, {642, 300, 250, 200}},
        {"too wide for either side: below", {200, 100, 900, 300}, 250, 200, {200, 408, 250, 200}},
        {"no room below: above", {200, 700, 900, 300}, 250, 200, {200, 492, 250, 200}},
        {"near the bottom: moved up into the area",
         {500, 900, 280, 100},
         250,
         200,
         {788, 824, 250, 200}},
        {"above the panel: moved down into the area",
         {500, 0, 280, 100},
         250,
         200,
         {788, 30, 250, 200}},
    };
    for (const PlaceCase& c : cases) {
        const ScreenRect r = PlaceBeside(c.keep, c.width, c.height, area, 8);
        EXPECT_EQ(r.x, c.expected.x) << c.what;
        EXPECT_EQ(r.y, c.expected.y) << c.what;
        EXPECT_EQ(r.width, c.width) << c.what;
        EXPECT_EQ(r.height, c.height) << c.what;
        EXPECT_FALSE(Overlap(r, c.keep)) << c.what;
    }
}

TEST(PlaceBeside, StaysOnTheScreenWhenNoSideHasRoom) {
    const ScreenRect area{0, 0, 640, 480};
    // No side of the kept rectangle has the 308 free pixels needed, so overlap is unavoidable and
    // goes unchecked.
    const ScreenRect r = PlaceBeside({100, 50, 500, 400}, 300, 300, area, 8);
    EXPECT_GE(r.x, 0);
    EXPECT_GE(r.y, 0);
    EXPECT_LE(r.x + r.width, 640);
    EXPECT_LE(r.y + r.height, 480);
}

}  // namespace
