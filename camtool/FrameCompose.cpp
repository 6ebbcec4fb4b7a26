/*
 * Builds the display buffer from the waiting frame and then marks the frame as used, so a second
 * call without a new one returns false.
 */
#include "camtool/FrameCompose.h"

#include <cstring>

#include "camtool/CameraSetup.h"
#include "camtool/ColorOverlay.h"
#include "camtool/LatestFrame.h"

void CopyPictureRows(std::uint8_t* destination, const std::uint8_t* source, int pixelsPerRow,
                     int rows, int strideInPixels) {
    // Source rows are packed. With 4 pixels a row and a stride of 6, 12 bytes are copied and the
    // destination moves 18, leaving 6 untouched.
    const auto rowBytes = static_cast<std::size_t>(pixelsPerRow) * 3u;
    const auto strideBytes = static_cast<std::size_t>(strideInPixels) * 3u;
    for (int row = 0; row < rows; ++row) {
        std::memcpy(destination, source, rowBytes);
        source += rowBytes;
        destination += strideBytes;
    }
}

bool ComposeLatestFrame(CameraSetup& setup, LatestFrameSlot& latest) {
    if (!latest.ready) {
        return false;
    }
    CopyPictureRows(setup.PicturePosition(), latest.picture.data(), setup.pictureWidth,
                    setup.pictureHeight, setup.displayWidth);
    if (setup.colourMode != ColourMode::None) {
        UpdateColorOverlay(setup, latest.map);
    }
    latest.ready = false;
    return true;
}
