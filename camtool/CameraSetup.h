#pragma once
// Everything one Preview, Start Capture or Test LAN command needs: picture kind, colour mode,
// sound, recording rate and the composed display buffer with its bitmap header.

#include <cstdint>
#include <vector>

#include "frames/FrameBuffer.h"

// The colour-detection display chosen in the dialog.
enum ColourMode : int { kColourNone = 0, kColourBorder = 1, kColourSide = 2 };

// The 40-byte header of a 24-bit bitmap; a positive height means rows stored bottom-up.
struct DisplayHeader {
    std::uint32_t size = 40;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t planes = 1;
    std::uint16_t bitCount = 24;
    std::uint32_t compression = 0;
    std::uint32_t sizeImage = 0;
    std::int32_t xPelsPerMeter = 0;
    std::int32_t yPelsPerMeter = 0;
    std::uint32_t clrUsed = 0;
    std::uint32_t clrImportant = 0;
};

struct CameraSetup {
    bool jpeg = false;
    int pictureWidth = kFrameWidth;
    int pictureHeight = kFrameHeight;
    int pictureBytes = kFrameBytes;
    int pictureRow = 0;  // display buffer row (bottom-up) where the picture's bottom row goes
    int colourMode = kColourNone;
    bool colourMapsWanted = false;
    int displayWidth = kFrameWidth;    // pixels
    int displayHeight = kFrameHeight;  // pixels
    int displayBytes = kFrameBytes;
    DisplayHeader displayHeader;
    bool audio = false;
    int recordingRate = 0;                    // hundredths of a frame a second
    std::vector<std::uint8_t> displayBuffer;  // displayBytes, bottom-up BGR

    [[nodiscard]] std::uint8_t* PicturePosition() {
        return displayBuffer.data() +
               static_cast<std::size_t>(pictureRow) * static_cast<std::size_t>(displayWidth) * 3u;
    }
};

// Recording rate in hundredths of a frame a second: the speeds the robot's link reaches.
[[nodiscard]] int RecordingRateFor(bool jpeg, bool audio);

// A set-up with its display buffer allocated and black. colourMode is 0, 1 or 2.
[[nodiscard]] CameraSetup MakeCameraSetup(int colourMode, bool jpeg, bool audio);
