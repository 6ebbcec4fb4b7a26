/*
 * Turns an 88 by 72 map of flag bytes into a picture with three bytes a pixel. A cell that shares
 * a bit with the mask gets the given colour, the others grey.
 */
#include "monitor/core/ColorMapPicture.h"

namespace {
constexpr int kColumns = 88;
constexpr int kRows = 72;
constexpr std::uint8_t kClearGrey = 192;
}  // namespace

void BuildColorMapPicture(const std::uint8_t* map, std::uint8_t mask, std::uint32_t colour,
                          std::uint8_t* picture) {
    // The colour holds red in its lowest byte: 0x00FF8040 gives blue 0xFF, green 0x80 and red
    // 0x40.
    const auto blue = static_cast<std::uint8_t>(colour >> 16);
    const auto green = static_cast<std::uint8_t>(colour >> 8);
    const auto red = static_cast<std::uint8_t>(colour);
    for (int row = 0; row < kRows; ++row) {
        const std::uint8_t* cells = map + row * kColumns;
        // The picture is bottom-up: record row 0 is the picture's top row, stored last.
        std::uint8_t* pixel = picture + (kRows - 1 - row) * kMapPictureRowBytes;
        for (int column = 0; column < kColumns; ++column, pixel += 3) {
            const bool detected = (cells[column] & mask) != 0;
            pixel[0] = detected ? blue : kClearGrey;
            pixel[1] = detected ? green : kClearGrey;
            pixel[2] = detected ? red : kClearGrey;
        }
    }
}
