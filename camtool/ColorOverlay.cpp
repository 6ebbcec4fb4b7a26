#include "camtool/ColorOverlay.h"

#include "camtool/CameraSetup.h"

const std::array<MapPlace, 8> kBorderLayout{{
    {0, 0, 0},
    {1, 90, 0},
    {2, 180, 0},
    {3, 180, 74},
    {6, 180, 148},
    {4, 0, 222},
    {5, 90, 222},
    {7, 180, 222},
}};

namespace {

constexpr int kSideGap = 2;  // pixels between the picture and the merged map

void PutPixel(std::uint8_t* pixel, std::uint32_t colour) {
    pixel[0] = BlueOf(colour);
    pixel[1] = GreenOf(colour);
    pixel[2] = RedOf(colour);
}

}  // namespace

void DrawChannelMap(const ColorDetectMap& map, int channel, int x, int y, std::uint8_t* display,
                    int displayWidth, int displayHeight, bool background) {
    const std::uint32_t colour = kColorChannels[static_cast<std::size_t>(channel)].colour;
    const auto mask = static_cast<std::uint8_t>(1u << channel);
    const auto rowBytes = static_cast<std::size_t>(displayWidth) * 3u;
    for (int r = 0; r < kMapRows; ++r) {
        const auto bufferRow = static_cast<std::size_t>(displayHeight - 1 - (y + r));
        std::uint8_t* row = display + bufferRow * rowBytes + static_cast<std::size_t>(x) * 3u;
        const std::uint8_t* cells = map.data() + static_cast<std::size_t>(r) * kMapColumns;
        for (int c = 0; c < kMapColumns; ++c) {
            std::uint8_t* pixel = row + static_cast<std::size_t>(c) * 3u;
            if ((cells[c] & mask) != 0) {
                PutPixel(pixel, colour);
            } else if (background) {
                PutPixel(pixel, kMapBackground);
            }
        }
    }
}

void DrawColorOverlay(CameraSetup& setup, const ColorDetectMap& map) {
    std::uint8_t* display = setup.displayBuffer.data();
    if (setup.colourMode == ColourMode::Border) {
        for (const MapPlace& place : kBorderLayout) {
            DrawChannelMap(map, place.channel, place.x, place.y, display, setup.displayWidth,
                           setup.displayHeight, true);
        }
    } else if (setup.colourMode == ColourMode::Side) {
        const int x = setup.pictureWidth + kSideGap;
        const int y = setup.displayHeight / 4;
        // Channel 7 lays the grey; lower channels drawn later win where several are set.
        for (int channel = 7; channel >= 0; --channel) {
            DrawChannelMap(map, channel, x, y, display, setup.displayWidth, setup.displayHeight,
                           channel == 7);
        }
    }
}
