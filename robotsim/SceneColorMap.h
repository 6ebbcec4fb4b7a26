#pragma once
// The robot's colour detector looking at the scene: 88 x 72 cells of 2 x 2 pixels, top row
// first, bit n of a cell set when colour channel n is seen there.

#include <cstdint>
#include <vector>

#include "robotsim/Scene.h"

namespace SceneChannel {
inline constexpr int Red = 0;    // the red block
inline constexpr int Pink = 1;   // the ball
inline constexpr int Edge = 3;   // outlines and floor seams
inline constexpr int Flesh = 6;  // the hand
}  // namespace SceneChannel

// 6336 bytes.
[[nodiscard]] std::vector<std::uint8_t> MakeColorMap(const Scene& scene, const SceneState& state);
