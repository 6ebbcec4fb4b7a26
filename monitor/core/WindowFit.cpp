/*
 * Works out a window's size with room for scroll bars, and separately moves a window so that it
 * lies within the available area.
 */
#include "monitor/core/WindowFit.h"

#include <algorithm>

ScreenRect FittedWindowSize(const ScreenRect& natural, int scrollBarExtent,
                            const ScreenRect& available) {
    bool verticalBar = natural.height > available.height;
    bool horizontalBar = natural.width > available.width;
    // A bar taken by one side can make the other side too long in turn.
    for (int pass = 0; pass < 2; ++pass) {
        // With a natural size of 100 by 210, an area of 105 by 200 and bars of 10, the height
        // needs a vertical bar; the width then becomes 110 and needs a horizontal one. A bar once
        // found necessary stays.
        horizontalBar =
            horizontalBar || natural.width + (verticalBar ? scrollBarExtent : 0) > available.width;
        verticalBar = verticalBar ||
                      natural.height + (horizontalBar ? scrollBarExtent : 0) > available.height;
    }
    ScreenRect fitted = natural;
    fitted.width = std::min(natural.width + (verticalBar ? scrollBarExtent : 0), available.width);
    fitted.height =
        std::min(natural.height + (horizontalBar ? scrollBarExtent : 0), available.height);
    return fitted;
}

namespace {

int PlacedStart(int start, int length, int areaStart, int areaLength) {
    // Also keeps the clamp below valid, as its upper bound would fall under the lower one for a
    // longer window.
    if (length >= areaLength) {
        return areaStart;
    }
    // A start of 1800 with length 400 in an area from 0 to 1920 moves back to 1520.
    return std::clamp(start, areaStart, areaStart + areaLength - length);
}

}  // namespace

ScreenRect PlacedOnScreen(const ScreenRect& window, const ScreenRect& available) {
    ScreenRect placed = window;
    placed.x = PlacedStart(window.x, window.width, available.x, available.width);
    placed.y = PlacedStart(window.y, window.height, available.y, available.height);
    return placed;
}
