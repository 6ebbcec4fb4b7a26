#include "camtool/ColorOverlay.h"

#include <cstddef>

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

namespace {

// Row r of a channel's map, its top-left cell at display (x, y) counted from the top.
void DrawChannelMapRow(const ColorDetectMap& map, int channel, int x, int y, int r,
                       std::uint8_t* display, int displayWidth, int displayHeight,
                       bool background) {
    const std::uint32_t colour = kColorChannels[static_cast<std::size_t>(channel)].colour;
    const auto mask = static_cast<std::uint8_t>(1u << channel);
    const auto rowBytes = static_cast<std::size_t>(displayWidth) * 3u;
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

// Row r of every map of the set-up's layout. The rows of a map touch no other row, and within
// a row the channels go in the layout's order, so drawing row by row gives the same pixels as
// drawing map by map. In the border layout each channel has a map of its own, so only the
// channels in `channels` (a bit each) are drawn; the merged map is always drawn whole.
void DrawOverlayRow(CameraSetup& setup, const ColorDetectMap& map, int r,
                    std::uint8_t channels = 0xFF) {
    std::uint8_t* display = setup.displayBuffer.data();
    if (setup.colourMode == ColourMode::Border) {
        for (const MapPlace& place : kBorderLayout) {
            if (((channels >> place.channel) & 1) != 0) {
                DrawChannelMapRow(map, place.channel, place.x, place.y, r, display,
                                  setup.displayWidth, setup.displayHeight, true);
            }
        }
    } else if (setup.colourMode == ColourMode::Side) {
        const int x = setup.pictureWidth + kSideGap;
        const int y = setup.displayHeight / 4;
        // Channel 7 lays the grey; lower channels drawn later win where several are set.
        for (int channel = 7; channel >= 0; --channel) {
            DrawChannelMapRow(map, channel, x, y, r, display, setup.displayWidth,
                              setup.displayHeight, channel == 7);
        }
    }
}

// The channels (a bit each) set in some cell of row r of one map and not the other.
std::uint8_t ChangedChannels(const ColorDetectMap& a, const ColorDetectMap& b, int r) {
    const auto offset = static_cast<std::size_t>(r) * kMapColumns;
    unsigned changed = 0;
    for (std::size_t c = offset; c < offset + kMapColumns; ++c) {
        changed |= static_cast<unsigned>(a[c] ^ b[c]);
    }
    return static_cast<std::uint8_t>(changed);
}

}  // namespace

void DrawChannelMap(const ColorDetectMap& map, int channel, int x, int y, std::uint8_t* display,
                    int displayWidth, int displayHeight, bool background) {
    for (int r = 0; r < kMapRows; ++r) {
        DrawChannelMapRow(map, channel, x, y, r, display, displayWidth, displayHeight, background);
    }
}

void DrawColorOverlay(CameraSetup& setup, const ColorDetectMap& map) {
    for (int r = 0; r < kMapRows; ++r) {
        DrawOverlayRow(setup, map, r);
    }
}

void UpdateColorOverlay(CameraSetup& setup, const ColorDetectMap& map) {
    const std::uint8_t* buffer = setup.displayBuffer.data();
    for (CameraSetup::DrawnOverlay& drawn : setup.drawnOverlays) {
        if (drawn.buffer == buffer) {
            for (int r = 0; r < kMapRows; ++r) {
                if (const std::uint8_t changed = ChangedChannels(map, drawn.map, r); changed != 0) {
                    DrawOverlayRow(setup, map, r, changed);
                }
            }
            drawn.map = map;
            return;
        }
    }
    DrawColorOverlay(setup, map);
    CameraSetup::DrawnOverlay& drawn = setup.drawnOverlays[setup.nextDrawnOverlay];
    drawn.buffer = buffer;
    drawn.map = map;
    setup.nextDrawnOverlay = (setup.nextDrawnOverlay + 1) % setup.drawnOverlays.size();
}
