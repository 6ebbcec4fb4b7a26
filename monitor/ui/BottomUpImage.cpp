/*
 * Copies the rows in reverse order and packs each three-byte pixel into a 32-bit one.
 */
#include "monitor/ui/BottomUpImage.h"

#include <cstddef>

QImage BottomUpBgrImage(const std::uint8_t* pixels, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    const auto rowBytes = static_cast<std::size_t>(width) * 3;
    for (int y = 0; y < height; ++y) {
        // With height 72, y 0 reads source row 71 and y 71 reads row 0.
        const std::uint8_t* source = pixels + static_cast<std::size_t>(height - 1 - y) * rowBytes;
        auto* target = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x, source += 3) {
            target[x] = qRgb(source[2], source[1], source[0]);
        }
    }
    return image;
}
