#pragma once
// What the vector kernels share: the fixed-point form of the colour rule and the byte
// shuffles that pull 5-bit samples out of a group and interleave the channels. Plain
// constants, so each kernel's file loads them with its own instructions.

#include <array>
#include <cstddef>
#include <cstdint>

#include "frames/FrameBuffer.h"
#include "frames/Yuv10.h"
#include "frames/Yuv10Samples.h"

inline constexpr int kYuv10YRowBytes =
    kFrameWidth / kYuv10SamplesPerGroup * kYuv10GroupBytes;  // 110
inline constexpr int kYuv10ChromaRowBytes =
    kYuv10ChromaWidth / kYuv10SamplesPerGroup * kYuv10GroupBytes;  // 55

// With Y, Cb and Cr 8-bit values (5-bit samples << 3) and d = sample - 16 for the chroma:
//   blue = clamp(Y + floor(d_b * 8 * 1.779)),
//   green = clamp(Y + floor(-d_b * 8 * 0.3455 - d_r * 8 * 0.7169)),
//   red = clamp(Y + floor(d_r * 8 * 1.4075)).
// Y is a whole number, so the floor of the whole sum is Y plus the floor of the chroma term;
// and for these inputs the double-precision rule truncates (or clamps) to exactly those
// values. The chroma terms are computed in fixed point; these factors and shifts give the
// exact floor for every one of the 32 x 32 sample pairs (the tests check every pair).
inline constexpr short kYuv10BlueFactor = 29147;  // 8 * 1.779 * 2^11
inline constexpr int kYuv10BlueShift = 11;
inline constexpr short kYuv10RedFactor = 23060;  // 8 * 1.4075 * 2^11
inline constexpr int kYuv10RedShift = 11;
inline constexpr short kYuv10GreenCbFactor = -11320;  // -8 * 0.3455 * 2^12
inline constexpr short kYuv10GreenCrFactor = -23491;  // -8 * 0.7169 * 2^12
inline constexpr int kYuv10GreenShift = 12;

using Yuv10Bytes16 = std::array<std::uint8_t, 16>;
inline constexpr std::uint8_t kYuv10ZeroLane = 0x80;  // a byte shuffle writes zero for this index

// Sample k of a group is bits 5k..5k+4, within the two bytes from 5k / 8: the multiply by
// 2^(11 - 5k % 8) moves the sample to bits 11..15 of a 16-bit lane, dropping all above it.
inline constexpr std::array<short, 8> kYuv10SampleShifts = {2048, 64, 512, 16, 128, 1024, 32, 256};

// Lane k (k = 0..7) takes the two bytes holding sample k of the group at byte `first`.
// Sample 7 lies wholly in the group's last byte, so its lane never needs a second one.
constexpr Yuv10Bytes16 Yuv10GroupShuffle(int first) {
    Yuv10Bytes16 mask{};
    for (int k = 0; k < 8; ++k) {
        const auto byte = static_cast<std::uint8_t>(first + (5 * k) / 8);
        mask[static_cast<std::size_t>(2 * k)] = byte;
        mask[static_cast<std::size_t>(2 * k + 1)] =
            k == 7 ? kYuv10ZeroLane : static_cast<std::uint8_t>(byte + 1);
    }
    return mask;
}

// Output bytes 16 * part .. 16 * part + 15 of 16 pixels: the lanes of one channel's 16
// bytes that land there (channel 0 blue, 1 green, 2 red).
constexpr Yuv10Bytes16 Yuv10InterleaveShuffle(int part, int channel) {
    Yuv10Bytes16 mask{};
    for (int j = 0; j < 16; ++j) {
        const int index = 16 * part + j;
        mask[static_cast<std::size_t>(j)] =
            index % 3 == channel ? static_cast<std::uint8_t>(index / 3) : kYuv10ZeroLane;
    }
    return mask;
}
