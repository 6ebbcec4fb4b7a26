#include "monitor/ui/BottomUpImage.h"

QImage BottomUpBgrImage(const std::uint8_t* pixels, int width, int height) {
    // Swapping red and blue and flipping make deep copies, so the result outlives the buffer.
    const QImage view(pixels, width, height, width * 3, QImage::Format_RGB888);
    return view.rgbSwapped().mirrored().convertToFormat(QImage::Format_RGB32);
}
