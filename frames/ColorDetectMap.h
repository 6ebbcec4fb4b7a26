#pragma once
// The colour-detection record: 88 x 72 cells, top row first, bit n of a cell set when colour
// channel n was detected there; and the table of the eight channels both programs draw.

#include <array>
#include <cstdint>

inline constexpr int kMapColumns = 88;
inline constexpr int kMapRows = 72;
inline constexpr int kMapCells = kMapColumns * kMapRows;  // 6336 bytes

using ColorDetectMap = std::array<std::uint8_t, kMapCells>;

struct ColorChannel {
    const char* legendWord;
    std::uint32_t colour;  // 0x00BBGGRR
};

// Indexed by channel (bit) number.
extern const std::array<ColorChannel, 8> kColorChannels;

inline constexpr std::uint32_t MakeColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return static_cast<std::uint32_t>(red) | (static_cast<std::uint32_t>(green) << 8) |
           (static_cast<std::uint32_t>(blue) << 16);
}
inline constexpr std::uint8_t RedOf(std::uint32_t colour) {
    return colour & 0xFF;
}
inline constexpr std::uint8_t GreenOf(std::uint32_t colour) {
    return (colour >> 8) & 0xFF;
}
inline constexpr std::uint8_t BlueOf(std::uint32_t colour) {
    return (colour >> 16) & 0xFF;
}
