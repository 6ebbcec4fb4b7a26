// Guards the set-up one camera command is built from: display sizes, picture place, rates.
#include <gtest/gtest.h>

#include <algorithm>

#include "camtool/CameraSetup.h"

namespace {

// Builds set-ups with MakeCameraSetup and compares their fields with fixed numbers. Each
// DisplayCase is one run of the parameterised display test, which holds picture kind and sound
// constant while the colour mode varies. The rate test does the reverse, looping over both kinds
// with and without sound under ColourMode::None.
struct DisplayCase {
    ColourMode colourMode;
    int width;
    int height;
    int bytes;
    int pictureRow;
};

class CameraSetupDisplay : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(CameraSetupDisplay, SizesTheBlackDisplayBufferAndPlacesThePicture) {
    const DisplayCase c = GetParam();
    CameraSetup setup = MakeCameraSetup(c.colourMode, PictureKind::Yuv10, true);
    EXPECT_EQ(setup.displayWidth, c.width);
    EXPECT_EQ(setup.displayHeight, c.height);
    EXPECT_EQ(setup.displayBytes, c.bytes);
    // An empty buffer would pass the all-zero check below, so a wrong size stops the test here.
    ASSERT_EQ(setup.displayBuffer.size(), static_cast<std::size_t>(c.bytes));
    EXPECT_TRUE(std::all_of(setup.displayBuffer.begin(), setup.displayBuffer.end(),
                            [](std::uint8_t b) { return b == 0; }));
    // Three bytes per pixel and no column offset: with Border the picture starts 75 * 268 * 3 =
    // 60300 bytes in, at the left edge of row 75.
    EXPECT_EQ(setup.PicturePosition() - setup.displayBuffer.data(), c.pictureRow * c.width * 3);
    EXPECT_EQ(setup.colourMapsWanted, c.colourMode != ColourMode::None);
    EXPECT_EQ(setup.colourMode, c.colourMode);
}

INSTANTIATE_TEST_SUITE_P(ColourModes, CameraSetupDisplay,
                         ::testing::Values(DisplayCase{ColourMode::None, 176, 144, 76032, 0},
                                           DisplayCase{ColourMode::Border, 268, 294, 236376, 75},
                                           DisplayCase{ColourMode::Side, 268, 144, 115776, 0}));

TEST(CameraSetupRate, FollowsPictureKindAndSound) {
    struct Case {
        PictureKind kind;
        bool audio;
        int rate;
    };
    // Rates are in hundredths of a picture per second: 610 means 6.10.
    for (const Case c :
         {Case{PictureKind::Jpeg, true, 470}, Case{PictureKind::Jpeg, false, 480},
          Case{PictureKind::Yuv10, true, 610}, Case{PictureKind::Yuv10, false, 850}}) {
        const CameraSetup setup = MakeCameraSetup(ColourMode::None, c.kind, c.audio);
        const bool jpeg = c.kind == PictureKind::Jpeg;
        EXPECT_EQ(setup.recordingRate, c.rate) << "jpeg " << jpeg << " audio " << c.audio;
        EXPECT_EQ(setup.pictureKind, c.kind);
        EXPECT_EQ(setup.audio, c.audio);
    }
}

}  // namespace
