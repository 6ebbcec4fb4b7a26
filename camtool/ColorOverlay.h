#pragma once
// The colour-detection maps drawn into the display buffer: eight maps around the picture
// (border layout) or all channels merged into one map beside it (side layout).

#include <array>
#include <cstdint>

#include "frames/ColorDetectMap.h"

struct CameraSetup;

// Grey behind a map, 0x00BBGGRR.
inline constexpr std::uint32_t kMapBackground = MakeColour(192, 192, 192);

// Where each channel's map goes in the border layout, in drawing order; (x, y) from the top.
struct MapPlace {
    int channel;
    int x;
    int y;
};
extern const std::array<MapPlace, 8> kBorderLayout;

// Draws channel `channel` of the map with its top-left cell at display (x, y), y counted from
// the top of the bottom-up buffer; with `background` the 88 x 72 area is first made grey. The
// caller keeps the area inside the display: nothing is clipped.
void DrawChannelMap(const ColorDetectMap& map, int channel, int x, int y, std::uint8_t* display,
                    int displayWidth, int displayHeight, bool background);

// The map drawn into the set-up's display buffer by its colour mode; none draws nothing.
void DrawColorOverlay(CameraSetup& setup, const ColorDetectMap& map);
// The same pixels as DrawColorOverlay, drawing only the map rows that differ from the map
// drawn last into this display buffer (all of them into a buffer not drawn into yet): the maps
// sit beside the picture, so nothing else writes there between frames.
void UpdateColorOverlay(CameraSetup& setup, const ColorDetectMap& map);
