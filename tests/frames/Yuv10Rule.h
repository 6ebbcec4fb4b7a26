#pragma once
// The YUV10 conversion written out the slow, obvious way, as the yardstick for the decoder:
// unpack each plane bit by bit, widen the chroma, convert each pixel in double precision.

#include <cstdint>

#include "frames/FrameBuffer.h"

// The 5-bit sample `index` (raster order) of a packed plane.
[[nodiscard]] int PackedSample(const std::uint8_t* plane, int index);
void SetPackedSample(std::uint8_t* plane, int index, int sample);

struct Bgr {
    std::uint8_t blue;
    std::uint8_t green;
    std::uint8_t red;
    bool operator==(const Bgr&) const = default;
};

// One pixel from 8-bit sample values (the 5-bit samples shifted left by 3).
[[nodiscard]] Bgr ConvertByRule(int y, int cb, int cr);

void DecodeYuv10ByRule(FrameBuffer& frame, const std::uint8_t* record);
