#pragma once
// Reading the 5-bit samples of YUV10 planes: 8 samples in every 5 bytes, least significant
// bits first.

#include <cstdint>
#include <cstring>

inline constexpr int kYuv10SamplesPerGroup = 8;
inline constexpr int kYuv10GroupBytes = 5;

// A group read as one little-endian 40-bit number; sample k is bits 5k to 5k+4.
inline std::uint64_t LoadYuv10Group(const std::uint8_t* group) {
    std::uint32_t low;
    std::memcpy(&low, group, sizeof low);
    return low | (static_cast<std::uint64_t>(group[4]) << 32);
}

inline unsigned Yuv10SampleOf(std::uint64_t groupBits, int k) {
    return static_cast<unsigned>(groupBits >> (5 * k)) & 31u;
}
