#pragma once
// One channel of a colour-detection record as a picture: 88 x 72 pixels, bottom-up BGR,
// 264 bytes a row.

#include <cstdint>

inline constexpr int kMapPictureRowBytes = 88 * 3;
inline constexpr int kMapPictureBytes = 19008;

// Cells with (byte & mask) != 0 take colour (0x00BBGGRR); the others are grey 192, 192, 192.
void BuildColorMapPicture(const std::uint8_t* map /* 6336 bytes */, std::uint8_t mask,
                          std::uint32_t colour, std::uint8_t* picture /* 19008 bytes */);
