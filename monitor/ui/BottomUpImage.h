#pragma once
// A bottom-up BGR picture (3 bytes a pixel, rows without padding) as a drawable image.

#include <QImage>

#include <cstdint>

// One pass over the pixels; the image owns its copy, so it outlives the buffer.
[[nodiscard]] QImage BottomUpBgrImage(const std::uint8_t* pixels, int width, int height);
