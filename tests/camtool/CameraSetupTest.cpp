// Guards the set-up one camera command is built from: display sizes, picture place, rates.
#include <gtest/gtest.h>

#include <algorithm>

#include "camtool/CameraSetup.h"

namespace {

struct DisplayCase {
    int colourMode;
    int width;
    int height;
    int bytes;
    int pictureRow;
};

class CameraSetupDisplay : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(CameraSetupDisplay, SizesTheBlackDisplayBufferAndPlacesThePicture) {
    const DisplayCase c = GetParam();
    CameraSetup setup = MakeCameraSetup(c.colourMode, false, true);
    EXPECT_EQ(setup.displayWidth, c.width);
    EXPECT_EQ(setup.displayHeight, c.height);
    EXPECT_EQ(setup.displayBytes, c.bytes);
    ASSERT_EQ(setup.displayBuffer.size(), static_cast<std::size_t>(c.bytes));
    EXPECT_TRUE(std::all_of(setup.displayBuffer.begin(), setup.displayBuffer.end(),
                            [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(setup.PicturePosition() - setup.displayBuffer.data(), c.pictureRow * c.width * 3);
    EXPECT_EQ(setup.colourMapsWanted, c.colourMode != 0);
    EXPECT_EQ(setup.displayHeader.size, 40u);
    EXPECT_EQ(setup.displayHeader.width, c.width);
    EXPECT_EQ(setup.displayHeader.height, c.height);  // positive: bottom-up
    EXPECT_EQ(setup.displayHeader.planes, 1);
    EXPECT_EQ(setup.displayHeader.bitCount, 24);
    EXPECT_EQ(setup.displayHeader.sizeImage, 0u);
    EXPECT_EQ(setup.pictureBytes, 76032);
}

INSTANTIATE_TEST_SUITE_P(ColourModes, CameraSetupDisplay,
                         ::testing::Values(DisplayCase{0, 176, 144, 76032, 0},
                                           DisplayCase{1, 268, 294, 236376, 75},
                                           DisplayCase{2, 268, 144, 115776, 0}));

TEST(CameraSetupRate, FollowsPictureKindAndSound) {
    struct Case {
        bool jpeg;
        bool audio;
        int rate;
    };
    for (const Case c : {Case{true, true, 470}, Case{true, false, 480}, Case{false, true, 610},
                         Case{false, false, 850}}) {
        const CameraSetup setup = MakeCameraSetup(0, c.jpeg, c.audio);
        EXPECT_EQ(setup.recordingRate, c.rate) << "jpeg " << c.jpeg << " audio " << c.audio;
        EXPECT_EQ(setup.jpeg, c.jpeg);
        EXPECT_EQ(setup.audio, c.audio);
    }
}

}  // namespace
