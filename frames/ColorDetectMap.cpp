#include "frames/ColorDetectMap.h"

// Channels 2, 3 and 7 have no colour of their own on the robot: they draw black.
const std::array<ColorChannel, 8> kColorChannels = {{
    {"Red", MakeColour(255, 0, 0)},
    {"Pink", MakeColour(255, 81, 146)},
    {"?", MakeColour(0, 0, 0)},
    {"(edge)", MakeColour(0, 0, 0)},
    {"Fav", MakeColour(135, 114, 255)},
    {"Unfav", MakeColour(151, 255, 54)},
    {"Flesh", MakeColour(180, 121, 88)},
    {"?", MakeColour(0, 0, 0)},
}};
