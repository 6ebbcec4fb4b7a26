#pragma once
// The slot between the frame fetch and the loop that uses the frame: the last picture and
// colour map with a ready flag.

#include "frames/ColorDetectMap.h"
#include "frames/FrameBuffer.h"

struct LatestFrameSlot {
    FrameBuffer picture{};
    ColorDetectMap map{};
    bool ready = false;  // a frame waits to be used
};
