#pragma once
// Pictures into YUV10 camera records: a 5-bit luma plane at full resolution and two 5-bit
// chroma planes at half horizontal resolution, 8 samples to 5 bytes, least significant first.

#include <cstdint>
#include <vector>

#include "link/Protocol.h"
#include "robotsim/RgbImage.h"

// Packs 5-bit samples (count a multiple of 8) into count * 5 / 8 bytes.
void PackPlane(const std::uint8_t* samples, int count, std::uint8_t* packed);

struct Yuv5 {
    std::uint8_t y, cb, cr;  // 0 to 31 each
};
// The inverse of the decoder's colour formula, rounded and clamped to 5 bits.
[[nodiscard]] Yuv5 RgbToYuv5(double red, double green, double blue);

// A 31,700-byte record of a 176 x 144 picture; empty for any other size. Bytes 4 to 19
// carry the frame number (little-endian) and zeros.
[[nodiscard]] std::vector<std::uint8_t> EncodeYuv10(const RgbImage& image,
                                                    std::uint32_t tag = kYuv10Tag,
                                                    std::uint32_t frameNumber = 0);
