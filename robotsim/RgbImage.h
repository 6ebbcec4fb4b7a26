#pragma once
// A plain 8-bit RGB picture, top row first, 3 bytes a pixel: what the scene renders and the
// encoders take.

#include <cstdint>
#include <vector>

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // width * height * 3 bytes: red, green, blue

    RgbImage() = default;
    RgbImage(int w, int h) : width(w), height(h), rgb(static_cast<std::size_t>(w * h * 3)) {}

    [[nodiscard]] std::uint8_t* Pixel(int x, int y) {
        return rgb.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                             static_cast<std::size_t>(x)) *
                                3;
    }
    [[nodiscard]] const std::uint8_t* Pixel(int x, int y) const {
        return const_cast<RgbImage*>(this)->Pixel(x, y);
    }
};
