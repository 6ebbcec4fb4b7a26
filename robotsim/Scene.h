#pragma once
// The synthetic world in front of the robot's camera: a tiled floor below a wall, a red block
// standing still, a pink ball rolling in and out of view and, now and then, a hand reaching
// in from the right. A pure function of time and seed, so pictures, colour maps and events
// agree with each other.

#include <cstdint>

#include "robotsim/RgbImage.h"

inline constexpr int kSceneWidth = 176;
inline constexpr int kSceneHeight = 144;

enum class SceneObject : std::uint8_t { Wall, Floor, Seam, RedBlock, Ball, Hand };

struct BallState {
    bool visible = false;  // its centre is inside the picture
    double x = 0;          // centre, pixels from the left
    double y = 0;          // centre, pixels from the top
    double radius = 0;     // pixels; larger when nearer (lower in the picture)
};

struct HandState {
    bool visible = false;
    double x = 0;  // palm centre, pixels
    double y = 0;
};

struct SceneState {
    double seconds = 0;
    BallState ball;
    HandState hand;
};

class Scene {
public:
    explicit Scene(std::uint32_t seed);

    [[nodiscard]] SceneState At(double seconds) const;
    // What is seen at pixel position (x, y) (fractions allowed).
    [[nodiscard]] SceneObject ObjectAt(const SceneState& state, double x, double y) const;
    [[nodiscard]] RgbImage Render(const SceneState& state) const;
    [[nodiscard]] RgbImage Render(double seconds) const { return Render(At(seconds)); }

    // The hand shows for kHandShowSeconds of every kHandPeriodSeconds, first at kHandFirstSeconds.
    static constexpr double kHandFirstSeconds = 4.0;
    static constexpr double kHandPeriodSeconds = 9.0;
    static constexpr double kHandShowSeconds = 3.0;

private:
    double m_phaseX;
    double m_phaseY;
};
