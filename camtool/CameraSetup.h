#pragma once
// Everything one Preview, Start Capture or Test LAN command needs: picture kind, colour mode,
// sound, recording rate and the composed display buffer.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "frames/ColorDetectMap.h"
#include "frames/FrameBuffer.h"
#include "picture/PictureKind.h"

// The colour-detection display chosen in the dialog. The numbers are the stored choice and
// the dialog's button ids.
enum class ColourMode : std::uint8_t { None = 0, Border = 1, Side = 2 };

struct CameraSetup {
    PictureKind pictureKind = PictureKind::Yuv10;
    int pictureWidth = kFrameWidth;
    int pictureHeight = kFrameHeight;
    int pictureRow = 0;  // display buffer row (bottom-up) where the picture's bottom row goes
    ColourMode colourMode = ColourMode::None;
    bool colourMapsWanted = false;
    int displayWidth = kFrameWidth;    // pixels
    int displayHeight = kFrameHeight;  // pixels
    int displayBytes = kFrameBytes;
    bool audio = false;
    int recordingRate = 0;                    // hundredths of a frame a second
    std::vector<std::uint8_t> displayBuffer;  // displayBytes, bottom-up BGR
    // Which map's overlay each display buffer holds, by buffer: a capture swaps its buffer
    // with the AVI writer's, so up to three take turns.
    struct DrawnOverlay {
        const std::uint8_t* buffer = nullptr;
        ColorDetectMap map{};
    };
    std::array<DrawnOverlay, 3> drawnOverlays{};
    std::size_t nextDrawnOverlay = 0;  // the entry a buffer not seen yet replaces

    [[nodiscard]] std::uint8_t* PicturePosition() {
        return displayBuffer.data() +
               static_cast<std::size_t>(pictureRow) * static_cast<std::size_t>(displayWidth) * 3u;
    }
};

// Recording rate in hundredths of a frame a second: the speeds the robot's link reaches.
[[nodiscard]] int RecordingRateFor(PictureKind kind, bool audio);

// A set-up with its display buffer allocated and black.
[[nodiscard]] CameraSetup MakeCameraSetup(ColourMode colourMode, PictureKind kind, bool audio);
