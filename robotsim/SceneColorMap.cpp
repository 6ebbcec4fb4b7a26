/*
 * Samples the scene once per cell and turns each object into channel bits, then adds the edge bit
 * along borders between objects. It goes through Scene::ObjectAt, so a map and a picture made from
 * one SceneState show the same layout.
 */
#include "robotsim/SceneColorMap.h"

#include <array>

#include "link/Protocol.h"

namespace {

constexpr int kColumns = 88;
constexpr int kRows = 72;

constexpr std::uint8_t Bit(int channel) {
    return static_cast<std::uint8_t>(1U << channel);
}

std::uint8_t ChannelBits(SceneObject object) {
    switch (object) {
        case SceneObject::RedBlock:
            return Bit(SceneChannel::Red);
        case SceneObject::Ball:
            return Bit(SceneChannel::Pink);
        case SceneObject::Hand:
            return Bit(SceneChannel::Flesh);
        case SceneObject::Seam:
            return Bit(SceneChannel::Edge);
        default:
            return 0;
    }
}

}  // namespace

std::vector<std::uint8_t> MakeColorMap(const Scene& scene, const SceneState& state) {
    std::array<SceneObject, kColumns * kRows> seen{};
    // The whole grid is sampled first because the outline pass looks ahead to cells on the right
    // and below.
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            seen[static_cast<std::size_t>(row * kColumns + column)] =
                scene.ObjectAt(state, column * 2 + 1.0, row * 2 + 1.0);
        }
    }
    std::vector<std::uint8_t> map(kColorMapBytes, 0);
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const auto index = static_cast<std::size_t>(row * kColumns + column);
            const SceneObject here = seen[index];
            std::uint8_t bits = ChannelBits(here);
            // An outline where the neighbour to the right or below shows something else.
            const bool differsRight = column + 1 < kColumns && seen[index + 1] != here;
            const bool differsBelow = row + 1 < kRows && seen[index + kColumns] != here;
            if (differsRight || differsBelow) {
                // Added to the object's own bit: the block's rightmost cells, column 21, end as 1
                // | 8 = 9 unless something covers them. The floor cells left of the block, column
                // 8, get the edge bit alone.
                bits |= Bit(SceneChannel::Edge);
            }
            map[index] = bits;
        }
    }
    return map;
}
