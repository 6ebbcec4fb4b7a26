#pragma once
// The shared picture: 176 x 144 pixels, 3 bytes a pixel (blue, green, red), 528 bytes a row,
// rows stored bottom-up, 76,032 bytes: the pixel array of a 24-bit bottom-up bitmap.

#include <array>
#include <cstdint>

inline constexpr int kFrameWidth = 176;
inline constexpr int kFrameHeight = 144;
inline constexpr int kFrameRowBytes = kFrameWidth * 3;
inline constexpr int kFrameBytes = kFrameRowBytes * kFrameHeight;

using FrameBuffer = std::array<std::uint8_t, kFrameBytes>;
