#pragma once
// Where the full-screen preview goes: the whole screen, or the largest centred area with the
// display's proportions.

struct ScreenRect {
    int x, y, width, height;  // pixels
};

[[nodiscard]] ScreenRect PreviewGeometry(int screenWidth, int screenHeight, int displayWidth,
                                         int displayHeight, bool keepAspectRatio);
