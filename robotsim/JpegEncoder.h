#pragma once
// Pictures into baseline JPEG streams through libjpeg-turbo, as the robot's camera sends them.

#include <cstdint>
#include <vector>

#include "robotsim/RgbImage.h"

// components: 3 for RGB samples, 1 for grey. Empty on any failure (bad size, library error).
[[nodiscard]] std::vector<std::uint8_t> EncodeJpeg(const std::uint8_t* samples, int width,
                                                   int height, int components, int quality);
[[nodiscard]] std::vector<std::uint8_t> EncodeJpeg(const RgbImage& image, int quality = 75);
