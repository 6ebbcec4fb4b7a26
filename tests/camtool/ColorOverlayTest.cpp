// Guards the colour-detection overlay: where each map lands, its colours and its background.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "camtool/CameraSetup.h"
#include "camtool/ColorOverlay.h"

namespace {

struct Bgr {
    std::uint8_t blue, green, red;
    bool operator==(const Bgr&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Bgr& p) {
    return out << "(r " << int{p.red} << ", g " << int{p.green} << ", b " << int{p.blue} << ")";
}

constexpr Bgr kGrey{192, 192, 192};
constexpr Bgr kBlack{0, 0, 0};
constexpr Bgr kRed{0, 0, 255};

// (x, y) with y from the top of the picture.
Bgr PixelAt(const CameraSetup& setup, int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(setup.displayHeight - 1 - y) *
                                static_cast<std::size_t>(setup.displayWidth) +
                            static_cast<std::size_t>(x)) *
                           3u;
    return {setup.displayBuffer[at], setup.displayBuffer[at + 1], setup.displayBuffer[at + 2]};
}

Bgr ChannelBgr(int channel) {
    const std::uint32_t c = kColorChannels[static_cast<std::size_t>(channel)].colour;
    return {BlueOf(c), GreenOf(c), RedOf(c)};
}

// Which map area (x, y of its corner) a display pixel of the border layout lies in, if any.
const MapPlace* BorderMapAt(int x, int y) {
    for (const MapPlace& place : kBorderLayout) {
        if (x >= place.x && x < place.x + kMapColumns && y >= place.y && y < place.y + kMapRows) {
            return &place;
        }
    }
    return nullptr;
}

TEST(ColorOverlayBorder, AnEmptyMapGivesEightGreyAreasAndLeavesEverythingElseAlone) {
    CameraSetup setup = MakeCameraSetup(ColourMode::Border, PictureKind::Yuv10, false);
    ColorDetectMap map{};
    DrawColorOverlay(setup, map);
    for (int y = 0; y < setup.displayHeight; ++y) {
        for (int x = 0; x < setup.displayWidth; ++x) {
            const Bgr expected = BorderMapAt(x, y) != nullptr ? kGrey : kBlack;
            ASSERT_EQ(PixelAt(setup, x, y), expected) << "at " << x << ", " << y;
        }
    }
}

TEST(ColorOverlayBorder, EachChannelLandsInItsOwnMapInItsOwnColour) {
    CameraSetup setup = MakeCameraSetup(ColourMode::Border, PictureKind::Yuv10, false);
    ColorDetectMap map{};
    map[static_cast<std::size_t>(10 * kMapColumns + 20)] = 0xFF;  // every channel at (20, 10)
    DrawColorOverlay(setup, map);
    for (const MapPlace& place : kBorderLayout) {
        EXPECT_EQ(PixelAt(setup, place.x + 20, place.y + 10), ChannelBgr(place.channel))
            << "channel " << place.channel;
        EXPECT_EQ(PixelAt(setup, place.x + 21, place.y + 10), kGrey) << "channel " << place.channel;
    }
    // Channels 2, 3 and 7 show black on grey.
    EXPECT_EQ(ChannelBgr(2), kBlack);
    EXPECT_EQ(ChannelBgr(3), kBlack);
    EXPECT_EQ(ChannelBgr(7), kBlack);
}

TEST(ColorOverlayBorder, TopLeftCellOfChannel0IsTheLastRowsFirstBytes) {
    CameraSetup setup = MakeCameraSetup(ColourMode::Border, PictureKind::Yuv10, false);
    ColorDetectMap map{};
    map[0] = 0x01;
    DrawColorOverlay(setup, map);
    EXPECT_EQ(setup.displayBuffer[235572], 0);
    EXPECT_EQ(setup.displayBuffer[235573], 0);
    EXPECT_EQ(setup.displayBuffer[235574], 255);
}

TEST(ColorOverlayBorder, BitsZeroAndFourShowInBothTheirMaps) {
    CameraSetup setup = MakeCameraSetup(ColourMode::Border, PictureKind::Yuv10, false);
    ColorDetectMap map{};
    map[0] = 0x11;
    DrawColorOverlay(setup, map);
    EXPECT_EQ(PixelAt(setup, 0, 0), kRed);
    EXPECT_EQ(PixelAt(setup, 0, 222), (Bgr{255, 114, 135}));
}

TEST(ColorOverlaySide, TopLeftCellLandsBesideThePictureAtAQuarterHeight) {
    CameraSetup setup = MakeCameraSetup(ColourMode::Side, PictureKind::Yuv10, false);
    ColorDetectMap map{};
    map[0] = 0x11;  // channels 0 and 4: the lowest channel shows
    DrawColorOverlay(setup, map);
    EXPECT_EQ(setup.displayBuffer[86562], 0);
    EXPECT_EQ(setup.displayBuffer[86563], 0);
    EXPECT_EQ(setup.displayBuffer[86564], 255);
    EXPECT_EQ(PixelAt(setup, 178, 36), kRed);
}

TEST(ColorOverlaySide, OneGreyAreaHoldsEveryChannelAndTheRestStaysBlack) {
    CameraSetup setup = MakeCameraSetup(ColourMode::Side, PictureKind::Yuv10, false);
    ColorDetectMap map{};
    for (int channel = 0; channel < 8; ++channel) {
        map[static_cast<std::size_t>(channel)] = static_cast<std::uint8_t>(1u << channel);
    }
    map[8] = 0x60;  // channels 5 and 6: 5 wins
    DrawColorOverlay(setup, map);
    for (int channel = 0; channel < 8; ++channel) {
        EXPECT_EQ(PixelAt(setup, 178 + channel, 36), ChannelBgr(channel)) << "channel " << channel;
    }
    EXPECT_EQ(PixelAt(setup, 186, 36), ChannelBgr(5));
    EXPECT_EQ(PixelAt(setup, 178 + 87, 36 + 71), kGrey);
    EXPECT_EQ(PixelAt(setup, 177, 36), kBlack);
    EXPECT_EQ(PixelAt(setup, 178 + 88, 36), kBlack);
    EXPECT_EQ(PixelAt(setup, 178, 35), kBlack);
    EXPECT_EQ(PixelAt(setup, 178, 36 + 72), kBlack);
    EXPECT_EQ(PixelAt(setup, 0, 0), kBlack);  // the picture's place is not touched
}

TEST(ColorOverlayNone, DrawsNothing) {
    CameraSetup setup = MakeCameraSetup(ColourMode::None, PictureKind::Yuv10, false);
    ColorDetectMap map;
    map.fill(0xFF);
    DrawColorOverlay(setup, map);
    for (const std::uint8_t b : setup.displayBuffer) {
        ASSERT_EQ(b, 0);
    }
}

TEST(DrawChannelMap, WithoutBackgroundLeavesClearCellsAsTheyWere) {
    CameraSetup setup = MakeCameraSetup(ColourMode::Side, PictureKind::Yuv10, false);
    std::fill(setup.displayBuffer.begin(), setup.displayBuffer.end(), std::uint8_t{7});
    ColorDetectMap map{};
    map[1] = 0x02;
    DrawChannelMap(map, 1, 178, 36, setup.displayBuffer.data(), setup.displayWidth,
                   setup.displayHeight, false);
    EXPECT_EQ(PixelAt(setup, 178, 36), (Bgr{7, 7, 7}));
    EXPECT_EQ(PixelAt(setup, 179, 36), ChannelBgr(1));
}

// Frame after frame only the changed map rows are drawn again, into display buffers that take
// turns as in a capture; each must match a full drawing, also where several channels share a
// cell or a cell clears.
TEST(UpdateColorOverlay, GivesTheSamePixelsAsAFullDrawingFrameAfterFrame) {
    for (const ColourMode mode : {ColourMode::Border, ColourMode::Side}) {
        SCOPED_TRACE(mode == ColourMode::Border ? "border" : "side");
        CameraSetup updated = MakeCameraSetup(mode, PictureKind::Yuv10, false);
        std::array<std::vector<std::uint8_t>, 2> writerSlots;
        writerSlots.fill(std::vector<std::uint8_t>(updated.displayBuffer.size(), 0));
        ColorDetectMap map{};
        std::uint32_t seed = 12345;
        for (int frame = 0; frame < 12; ++frame) {
            // A few cells change a frame, in a few rows; every sixth frame none does.
            const int changes = frame % 6 == 5 ? 0 : 1 + frame % 4;
            for (int i = 0; i < changes; ++i) {
                seed = seed * 1103515245u + 12345u;
                map[(seed >> 8) % map.size()] = static_cast<std::uint8_t>(seed >> 24);
            }
            UpdateColorOverlay(updated, map);
            CameraSetup full = MakeCameraSetup(mode, PictureKind::Yuv10, false);
            DrawColorOverlay(full, map);
            ASSERT_EQ(updated.displayBuffer, full.displayBuffer) << "frame " << frame;
            // As the capture hands its buffer to the writer: the next frame is composed into
            // the one the writer gives back, black at first, then two frames old.
            updated.displayBuffer.swap(writerSlots[static_cast<std::size_t>(frame % 2)]);
        }
    }
}

}  // namespace
