#pragma once
// Where the main window goes on a screen: never larger than the screen's available area and
// wholly on it; when the form does not fit, the window keeps room for the scroll bars that
// reach the rest of it.

struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;  // pixels
    bool operator==(const ScreenRect&) const = default;
};

// The window's size for `natural` (the size that shows the whole form), bounded by the
// available area. A cut side brings a scroll bar across the other side, whose room is added
// to that side while the area allows.
[[nodiscard]] ScreenRect FittedWindowSize(const ScreenRect& natural, int scrollBarExtent,
                                          const ScreenRect& available);

// The window moved, not resized, the least that puts it wholly inside the available area; a
// side longer than the area starts at the area's edge.
[[nodiscard]] ScreenRect PlacedOnScreen(const ScreenRect& window, const ScreenRect& available);
