/*
 * Turns a client area's size into pixel positions. ComputeRadarLayout derives the shared measures
 * once, and the other functions place points, labels and the background from that layout without
 * keeping any state.
 */
#include "monitor/core/RadarGeometry.h"

namespace {
constexpr int kFirstRightColumnSlot = 6;
constexpr int kLabelRows = 6;
constexpr int kPointHalfSide = 2;  // pixels
}  // namespace

RadarLayout ComputeRadarLayout(int clientWidth, int clientHeight) {
    const int side = clientHeight;
    // Negative when the area is taller than wide, so the square overhangs both sides equally: 300
    // x 400 gives -50.
    const int x0 = (clientWidth - clientHeight) / 2;
    // With a height of 400 the unit is 80 and positions -2 to +2 span 40 to 360 vertically.
    return RadarLayout{x0, side / 6, side / 5, x0 + side / 2, side / 2, side};
}

Point SlotPoint(const RadarLayout& layout, int x, int y) {
    return Point{layout.centreX + x * layout.unit, layout.centreY + y * layout.unit};
}

PixelRect SlotPointRect(const RadarLayout& layout, int x, int y) {
    const Point p = SlotPoint(layout, x, y);
    return PixelRect{p.x - kPointHalfSide, p.y - kPointHalfSide, p.x + kPointHalfSide,
                     p.y + kPointHalfSide};
}

Point LabelAnchor(const RadarLayout& layout, int slot) {
    const int x = LabelRightAligned(slot) ? layout.x0 : layout.x0 + layout.side;
    // The remainder restarts the rows for the right column: slots 0 and 6 share row 1.
    return Point{x, (slot % kLabelRows + 1) * layout.labelStep};
}

bool LabelRightAligned(int slot) {
    return slot < kFirstRightColumnSlot;
}

Point BackgroundTopLeft(const RadarLayout& layout, int width, int height) {
    return Point{layout.x0 + (layout.side - width) / 2, (layout.side - height) / 2};
}
