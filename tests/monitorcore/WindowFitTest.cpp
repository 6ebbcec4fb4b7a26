// Guards the main window's fit to the screen: no larger than the available area, room kept
// for the scroll bars a cut form needs, and a window moved wholly onto the area.
#include <gtest/gtest.h>

#include <ostream>

#include "monitor/core/WindowFit.h"

inline void PrintTo(const ScreenRect& r, std::ostream* out) {
    *out << r.width << 'x' << r.height << '+' << r.x << '+' << r.y;
}

namespace {

constexpr int kBar = 16;  // pixels, a scroll bar's extent

TEST(FittedWindowSize, KeepsTheNaturalSizeOrCutsItWithRoomForTheBars) {
    const struct {
        const char* what;
        ScreenRect natural, available, fitted;
    } cases[] = {
        {"fits", {0, 0, 959, 620}, {0, 0, 1280, 1024}, {0, 0, 959, 620}},
        {"fits exactly", {0, 0, 1280, 1024}, {0, 0, 1280, 1024}, {0, 0, 1280, 1024}},
        {"both sides cut", {0, 0, 1918, 1143}, {0, 0, 1280, 1000}, {0, 0, 1280, 1000}},
        // Only the height is cut: the vertical bar widens the window.
        {"height cut", {0, 0, 959, 1143}, {0, 0, 1280, 1000}, {0, 0, 959 + kBar, 1000}},
        {"width cut", {0, 0, 1918, 620}, {0, 0, 1280, 1000}, {0, 0, 1280, 620 + kBar}},
        // The vertical bar's room is not there: the width is cut as well.
        {"height cut, bar too wide", {0, 0, 1270, 1143}, {0, 0, 1280, 1000}, {0, 0, 1280, 1000}},
        // The width is cut; the horizontal bar then cuts the height too.
        {"bar cuts the height", {0, 0, 1918, 990}, {0, 0, 1280, 1000}, {0, 0, 1280, 1000}},
        {"place kept", {30, 40, 400, 300}, {0, 0, 1280, 1000}, {30, 40, 400, 300}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FittedWindowSize(c.natural, kBar, c.available), c.fitted) << c.what;
    }
}

TEST(PlacedOnScreen, MovesTheWindowTheLeastThatPutsItWhollyOnTheArea) {
    const ScreenRect area{0, 24, 1280, 1000};  // under a panel 24 pixels high
    const struct {
        const char* what;
        ScreenRect window, placed;
    } cases[] = {
        {"inside", {100, 100, 959, 620}, {100, 100, 959, 620}},
        {"past the right and bottom", {900, 800, 959, 620}, {321, 404, 959, 620}},
        {"above and left", {-300, 0, 959, 620}, {0, 24, 959, 620}},
        {"off the screen", {3000, 2000, 400, 300}, {880, 724, 400, 300}},
        {"larger than the area", {500, 500, 1400, 1100}, {0, 24, 1400, 1100}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PlacedOnScreen(c.window, area), c.placed) << c.what;
    }
    // A second screen to the right has its own origin.
    EXPECT_EQ(PlacedOnScreen({1280 + 1500, 10, 800, 600}, {1280, 0, 1600, 1200}),
              (ScreenRect{1280 + 800, 10, 800, 600}));
}

}  // namespace
