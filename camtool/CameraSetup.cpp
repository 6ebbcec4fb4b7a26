#include "camtool/CameraSetup.h"

namespace {

constexpr int kMapAreaWidth = 266;        // pixels: picture, gaps and one column of maps
constexpr int kBorderLayoutHeight = 294;  // pixels: a row of maps above and below
constexpr int kBorderLayoutPictureRow = 75;

int RoundUpToMultipleOf4(int value) {
    return (value + 3) / 4 * 4;
}

}  // namespace

int RecordingRateFor(PictureKind kind, bool audio) {
    if (kind == PictureKind::Jpeg) {
        return audio ? 470 : 480;
    }
    return audio ? 610 : 850;
}

CameraSetup MakeCameraSetup(ColourMode colourMode, PictureKind kind, bool audio) {
    CameraSetup setup;
    setup.pictureKind = kind;
    setup.colourMode = colourMode;
    setup.colourMapsWanted = colourMode != ColourMode::None;
    setup.audio = audio;
    setup.recordingRate = RecordingRateFor(kind, audio);

    if (colourMode == ColourMode::Border) {
        setup.displayWidth = kMapAreaWidth;
        setup.displayHeight = kBorderLayoutHeight;
        setup.pictureRow = kBorderLayoutPictureRow;
    } else if (colourMode == ColourMode::Side) {
        setup.displayWidth = kMapAreaWidth;
    }
    // Rows of a 24-bit bitmap must need no padding, so the width is a multiple of 4.
    setup.displayWidth = RoundUpToMultipleOf4(setup.displayWidth);
    setup.displayBytes = setup.displayWidth * setup.displayHeight * 3;
    setup.displayBuffer.assign(static_cast<std::size_t>(setup.displayBytes), 0);
    return setup;
}
