/*
 * Tries four places around the visible rectangle in a fixed order and returns the first that lies
 * wholly in the area. The coordinate along the shared edge is clamped before the tests, so near a
 * screen edge the window slides along that side instead of being rejected.
 */
#include "camtool/PlaceBeside.h"

#include <algorithm>
#include <array>

namespace {

// The position from `wanted` that keeps `length` inside [start, start + span), or start when
// it is longer than the span.
int ClampInto(int wanted, int length, int start, int span) {
    // The outer max lets the start win: in a span of 100 from 0, length 30 wanted at 90 gives 70,
    // and length 120 gives -20, raised to 0.
    return std::max(start, std::min(wanted, start + span - length));
}

bool Inside(const ScreenRect& r, const ScreenRect& area) {
    return r.x >= area.x && r.y >= area.y && r.x + r.width <= area.x + area.width &&
           r.y + r.height <= area.y + area.height;
}

}  // namespace

ScreenRect PlaceBeside(const ScreenRect& keepVisible, int width, int height, const ScreenRect& area,
                       int gap) {
    const int alignedY = ClampInto(keepVisible.y, height, area.y, area.height);
    const int alignedX = ClampInto(keepVisible.x, width, area.x, area.width);
    const std::array<ScreenRect, 4> candidates{{
        {keepVisible.x + keepVisible.width + gap, alignedY, width, height},   // right
        {keepVisible.x - gap - width, alignedY, width, height},               // left
        {alignedX, keepVisible.y + keepVisible.height + gap, width, height},  // below
        {alignedX, keepVisible.y - gap - height, width, height},              // above
    }};
    for (const ScreenRect& candidate : candidates) {
        if (Inside(candidate, area)) {
            return candidate;
        }
    }
    return {ClampInto(candidates[0].x, width, area.x, area.width), alignedY, width, height};
}
