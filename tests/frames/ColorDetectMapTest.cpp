// Guards the channel table both programs draw the colour-detection maps and legend with.

#include <gtest/gtest.h>

#include <string>

#include "frames/ColorDetectMap.h"

namespace {

// Checks the eight entries of the channel table against expected words and colours, then how a
// colour packs into one number. The index into the table is the channel number, so the order of
// the rows matters as much as their contents.
struct ChannelRow {
    const char* word;
    int red;
    int green;
    int blue;
};

TEST(ColorChannels, LegendWordsAndColoursByChannel) {
    const ChannelRow expected[8] = {
        {"Red", 255, 0, 0},      {"Pink", 255, 81, 146}, {"?", 0, 0, 0},
        {"(edge)", 0, 0, 0},     {"Fav", 135, 114, 255}, {"Unfav", 151, 255, 54},
        {"Flesh", 180, 121, 88}, {"?", 0, 0, 0},
    };
    for (int n = 0; n < 8; ++n) {
        const ColorChannel& channel = kColorChannels[static_cast<std::size_t>(n)];
        const ChannelRow& want = expected[n];
        EXPECT_EQ(std::string(channel.legendWord), want.word) << "channel " << n;
        EXPECT_EQ(RedOf(channel.colour), want.red) << "channel " << n;
        EXPECT_EQ(GreenOf(channel.colour), want.green) << "channel " << n;
        EXPECT_EQ(BlueOf(channel.colour), want.blue) << "channel " << n;
    }
}

TEST(ColorChannels, ColoursAreHeldAsZeroBlueGreenRed) {
    EXPECT_EQ(MakeColour(0x12, 0x34, 0x56), 0x00563412u);
    // Channel 1 is 255, 81, 146, or FF, 51, 92 in hex; with red in the lowest byte that reads
    // 0x009251FF.
    EXPECT_EQ(kColorChannels[1].colour, 0x009251FFu);
}

}  // namespace
