#pragma once
// The slot between the link's frame fetch and the loop that uses the frame: the last picture
// and colour map with a ready flag, and the count of failed fetch steps.

#include "frames/ColorDetectMap.h"
#include "frames/FrameBuffer.h"

struct LatestFrameSlot {
    FrameBuffer picture{};
    ColorDetectMap map{};
    int frameLength = kFrameBytes;  // picture bytes copied in by OnFrame
    bool ready = false;             // a frame waits to be used
};

// Process-wide, touched only on the user-interface thread.
[[nodiscard]] LatestFrameSlot& LatestFrame();
[[nodiscard]] int& LinkErrorCount();

// The link's frame callback: keeps the frame unless one still waits (then it is dropped).
void OnFrame(const FrameBuffer& picture, const ColorDetectMap* map);
// The link's error callback: counts the failed step; the text is not kept.
void OnLinkError(const char* message);
