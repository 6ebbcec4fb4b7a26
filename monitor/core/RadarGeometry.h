#pragma once
// Where a radar view draws its square, labels, points and background picture, for a client
// area of a given size (pixels; integer divisions truncate toward zero).

struct RadarLayout {
    int x0;         // left edge of the square
    int labelStep;  // label row height
    int unit;       // one radar unit
    int centreX, centreY;
    int side;  // the square's side, the client height
};

[[nodiscard]] RadarLayout ComputeRadarLayout(int clientWidth, int clientHeight);

struct Point {
    int x, y;
};

struct PixelRect {
    int left, top, right, bottom;  // right and bottom exclusive
};

// The point of a slot at radar position (x, y): centre + position * unit.
[[nodiscard]] Point SlotPoint(const RadarLayout& layout, int x, int y);

// The 4 x 4 pixel square drawn around a slot's point.
[[nodiscard]] PixelRect SlotPointRect(const RadarLayout& layout, int x, int y);

// The baseline point of a slot's label, where its dotted line ends.
[[nodiscard]] Point LabelAnchor(const RadarLayout& layout, int slot);

// Slots 0-5 end at the square's left edge; 6-10 start at its right edge.
[[nodiscard]] bool LabelRightAligned(int slot);

// Top-left corner of a background picture of width x height centred in the square.
[[nodiscard]] Point BackgroundTopLeft(const RadarLayout& layout, int width, int height);
