#pragma once
// JPEG pictures made in the test with libjpeg, and a plain libjpeg decode to compare with.

#include <cstdint>
#include <functional>
#include <vector>

struct JpegPicture {
    int width = 176;
    int height = 144;
    int components = 3;  // 1 grey, 3 RGB, 4 CMYK
    int quality = 90;
    bool progressive = false;
    int restartRows = 0;      // restart marker every this many MCU rows; 0: none
    bool arithmetic = false;  // arithmetic instead of Huffman coding
    bool fullChroma = false;  // 4:4:4 instead of the library's default 4:2:0
    // Samples of pixel (x, y), top row first; fills `components` bytes.
    std::function<void(int x, int y, std::uint8_t* samples)> paint;
};

[[nodiscard]] std::vector<std::uint8_t> EncodeJpeg(const JpegPicture& picture);

struct PlainDecode {
    int width = 0;
    int height = 0;
    int components = 0;
    std::vector<std::uint8_t> samples;  // top row first, as the library gives them
};

// The library's defaults, its own memory source, straight into memory.
[[nodiscard]] PlainDecode DecodePlain(const std::vector<std::uint8_t>& jpeg);

// Four flat quadrants: red top-left, green top-right, blue bottom-left, white bottom-right.
void PaintQuadrants(int width, int height, int x, int y, std::uint8_t* rgb);
