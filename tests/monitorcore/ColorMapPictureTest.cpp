// Guards the conversion of a colour-detection record into one channel's picture.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "monitor/core/ColorMapPicture.h"

namespace {

// Builds pictures from hand-made colour-detection records and checks single pixels of them. A
// record has one byte per cell, row by row from the top, and a mask picks the bit that counts; the
// picture has three bytes per pixel and is stored bottom row first. The tests go through Build,
// which also watches for writes past the end, and mostly read back through PixelAt, which turns
// the rows round again.
constexpr int kColumns = 88;
constexpr int kRows = 72;
using Map = std::array<std::uint8_t, kColumns * kRows>;
using Picture = std::vector<std::uint8_t>;

// Members stand in the order in which the picture stores its bytes.
struct Bgr {
    std::uint8_t b, g, r;
    bool operator==(const Bgr&) const = default;
};
// The colour of a cell whose masked bit is clear.
constexpr Bgr kGrey{192, 192, 192};

// The pixel shown at (column, row) counted from the picture's top-left corner.
Bgr PixelAt(const Picture& picture, int column, int row) {
    // Row 0 is the last one stored, 71 rows into the buffer, and row 71 is at offset 0.
    const auto offset =
        static_cast<std::size_t>((kRows - 1 - row) * kMapPictureRowBytes + column * 3);
    return {picture[offset], picture[offset + 1], picture[offset + 2]};
}

Picture Build(const Map& map, std::uint8_t mask, std::uint32_t colour) {
    // The filling also shows pixels that were never written: they would read 238 instead of grey
    // or the channel's colour.
    Picture picture(kMapPictureBytes + 8, 0xEE);  // 8 guard bytes past the end
    BuildColorMapPicture(map.data(), mask, colour, picture.data());
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(picture[static_cast<std::size_t>(kMapPictureBytes + i)], 0xEE) << "overrun";
    }
    return picture;
}

TEST(BuildColorMapPicture, ClearRecordIsAllGrey) {
    const Map map{};
    const Picture picture = Build(map, 0x01, 0x000000FF);
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            ASSERT_EQ(PixelAt(picture, column, row), kGrey) << column << "," << row;
        }
    }
}

TEST(BuildColorMapPicture, FullCellsTakeEachChannelsColour) {
    Map map{};
    map.fill(0xFF);
    const std::pair<std::uint8_t, std::uint32_t> channels[] = {
        {0x01, 0x000000FF},  // red
        {0x02, 0x009251FF},  // pink 255, 81, 146
        {0x04, 0x00000000},  // black
        {0x40, 0x00587990},  // flesh-like, bytes all different
    };
    for (const auto& [mask, colour] : channels) {
        const Picture picture = Build(map, mask, colour);
        // The colour number has red in its lowest byte, the reverse of the picture's order:
        // 0x009251FF gives blue 0x92, green 0x51 and red 0xFF.
        const Bgr expected{static_cast<std::uint8_t>(colour >> 16),
                           static_cast<std::uint8_t>(colour >> 8),
                           static_cast<std::uint8_t>(colour)};
        EXPECT_EQ(PixelAt(picture, 0, 0), expected);
        EXPECT_EQ(PixelAt(picture, 87, 71), expected);
        EXPECT_EQ(PixelAt(picture, 40, 30), expected);
    }
}

TEST(BuildColorMapPicture, OnlyTheMaskedBitCounts) {
    Map map{};
    // Cell 0 has seven bits set and still stays grey, so a test for a nonzero byte would fail
    // here.
    map[0] = 0xFE;  // every bit but channel 0
    map[1] = 0x01;
    const Picture picture = Build(map, 0x01, 0x000000FF);
    EXPECT_EQ(PixelAt(picture, 0, 0), kGrey);
    EXPECT_EQ(PixelAt(picture, 1, 0), (Bgr{0, 0, 255}));
}

TEST(BuildColorMapPicture, RecordRowZeroIsAtTheTopAndCellZeroAtTheLeft) {
    Map map{};
    map[0] = 0x10;                   // row 0, cell 0
    map[kColumns * 71 + 87] = 0x10;  // row 71, cell 87
    map[kColumns * 5 + 3] = 0x10;    // row 5, cell 3
    const Picture picture = Build(map, 0x10, 0x00FF7287);
    const Bgr fav{0xFF, 0x72, 0x87};
    // The first stored row is the bottom of the picture: record row 71.
    EXPECT_EQ((Bgr{picture[0], picture[1], picture[2]}), kGrey);
    // Cell 87 of record row 71 is the last pixel of the first stored row, at byte 87 * 3 = 261.
    EXPECT_EQ((Bgr{picture[87 * 3], picture[87 * 3 + 1], picture[87 * 3 + 2]}), fav);
    const std::size_t lastRow = 71 * kMapPictureRowBytes;
    EXPECT_EQ((Bgr{picture[lastRow], picture[lastRow + 1], picture[lastRow + 2]}), fav);
    EXPECT_EQ(PixelAt(picture, 3, 5), fav);
    // The mirror of cell (3, 5) must be grey, which catches rows and columns being swapped.
    EXPECT_EQ(PixelAt(picture, 5, 3), kGrey);
    int coloured = 0;
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            coloured += PixelAt(picture, column, row) == fav ? 1 : 0;
        }
    }
    // Exactly the three cells set above, so nothing else was coloured.
    EXPECT_EQ(coloured, 3);
}

}  // namespace
