/*
 * Computes an animated scene from a time and a seed, carrying nothing over from one moment to the
 * next. At places the ball and hand, ObjectAt decides which object covers a point in that state,
 * and Render asks it at every pixel and shades the answer into RGB bytes. Other users of ObjectAt
 * match a rendered picture only when they pass the same SceneState.
 */
#include "robotsim/Scene.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kHorizonY = 40;  // the wall meets the floor here
constexpr double kTileRows[] = {52, 68, 90, 118};
constexpr double kBallPeriodX = 17.0;  // seconds for one sweep left and right
constexpr double kBallPeriodY = 7.0;
constexpr double kBlockLeft = 18, kBlockRight = 44, kBlockTop = 96, kBlockBottom = 122;

struct Rgb {
    double r, g, b;
};

bool InsideHand(const HandState& hand, double x, double y) {
    if (!hand.visible) {
        return false;
    }
    const double dx = (x - hand.x) / 22.0;
    const double dy = (y - hand.y) / 26.0;
    if (dx * dx + dy * dy <= 1.0) {
        return true;  // palm
    }
    // Four fingers pointing up-left, and the thumb below.
    for (int finger = 0; finger < 4; ++finger) {
        // Fingers are 7 pixels wide and start 10 apart, leaving gaps of 3; the middle two reach
        // 49.5 above the palm centre, the outer two 44.5.
        const double fx = hand.x - 16 + finger * 10.0;
        if (x >= fx && x <= fx + 7 && y >= hand.y - 52 + std::abs(finger - 1.5) * 5 &&
            y <= hand.y) {
            return true;
        }
    }
    return x >= hand.x - 40 && x <= hand.x - 10 && y >= hand.y + 6 && y <= hand.y + 14;
}

bool OnSeam(double x, double y) {
    for (const double row : kTileRows) {
        if (std::abs(y - row) < 0.75) {
            return true;
        }
    }
    if (y > kHorizonY) {
        // Seams between tile columns converge towards a vanishing point above the picture.
        const double spread = (y - kHorizonY + 30) / 30.0;
        // Undoing the spread puts the seams 24 units of u apart at any depth: at y = 130 the
        // spread is 4, so they are 96 pixels apart. Multiplying back below keeps each line about
        // 1.5 pixels wide.
        const double u = (x - 88) / spread;
        const double nearest = std::round(u / 24.0) * 24.0;
        return std::abs(u - nearest) * spread < 0.75;
    }
    return false;
}

Rgb Colour(SceneObject object, const SceneState& state, double x, double y) {
    switch (object) {
        case SceneObject::Wall:
            return {176, 186, 196};
        case SceneObject::Seam:
            return {110, 92, 70};
        case SceneObject::Floor: {
            const double shade = 0.85 + 0.15 * (y - kHorizonY) / (kSceneHeight - kHorizonY);
            return {205 * shade, 178 * shade, 140 * shade};
        }
        case SceneObject::RedBlock: {
            const double shade = x < (kBlockLeft + kBlockRight) / 2 ? 1.0 : 0.8;
            return {225 * shade, 28 * shade, 24 * shade};
        }
        case SceneObject::Ball: {
            // Lit from the upper left.
            const double dx = (x - state.ball.x) / state.ball.radius + 0.35;
            const double dy = (y - state.ball.y) / state.ball.radius + 0.35;
            // Full light lasts to a third of a radius from the bright spot; the lower right rim
            // would come to about 0.48 and is held at 0.55.
            const double light = std::clamp(1.15 - 0.45 * std::sqrt(dx * dx + dy * dy), 0.55, 1.0);
            return {255 * light, 81 * light, 146 * light};
        }
        case SceneObject::Hand:
            return {214, 158, 122};
    }
    return {0, 0, 0};
}

std::uint8_t Byte(double value) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

}  // namespace

// The horizontal phase stays within half a radian, so at time 0 the ball's centre is between about
// x = 30 and 146, in view. Seeds 8633 (97 * 89) apart give the same scene.
Scene::Scene(std::uint32_t seed)
    : m_phaseX(static_cast<double>(seed % 97) / 97.0 - 0.5),
      m_phaseY(static_cast<double>(seed % 89) / 89.0 * 2 * std::numbers::pi) {}

SceneState Scene::At(double seconds) const {
    SceneState state;
    state.seconds = seconds;
    constexpr double tau = 2 * std::numbers::pi;
    // The sweep is wider than the picture, so the ball is out of view part of the time.
    state.ball.x = 88 + 120 * std::sin(tau * seconds / kBallPeriodX + m_phaseX);
    state.ball.y = 88 + 30 * std::sin(tau * seconds / kBallPeriodY + m_phaseY);
    state.ball.radius = 6 + (state.ball.y - kHorizonY) * 0.14;
    // ObjectAt does not look at this flag, so a ball centred just outside the picture still shows
    // its rim.
    state.ball.visible = state.ball.x >= 0 && state.ball.x < kSceneWidth;

    const double sinceFirst = seconds - kHandFirstSeconds;
    const double phase = std::fmod(sinceFirst, kHandPeriodSeconds);
    // fmod keeps the sign: at 2 seconds phase is -2, below the show time, so the first test is
    // what hides the hand. At 14 seconds phase is 1 and it shows.
    state.hand.visible = sinceFirst >= 0 && phase < kHandShowSeconds;
    if (state.hand.visible) {
        // Reaches in from the right, then moves a little to the left.
        state.hand.x = 150 - 40 * phase / kHandShowSeconds;
        state.hand.y = 78 + 6 * std::sin(phase * 3);
    }
    return state;
}

SceneObject Scene::ObjectAt(const SceneState& state, double x, double y) const {
    // Tested front to back, so the first hit hides whatever lies behind it.
    if (InsideHand(state.hand, x, y)) {
        return SceneObject::Hand;
    }
    const double dx = x - state.ball.x;
    const double dy = y - state.ball.y;
    if (dx * dx + dy * dy <= state.ball.radius * state.ball.radius) {
        return SceneObject::Ball;
    }
    if (x >= kBlockLeft && x < kBlockRight && y >= kBlockTop && y < kBlockBottom) {
        return SceneObject::RedBlock;
    }
    if (std::abs(y - kHorizonY) < 0.75) {
        return SceneObject::Seam;
    }
    if (y < kHorizonY) {
        return SceneObject::Wall;
    }
    return OnSeam(x, y) ? SceneObject::Seam : SceneObject::Floor;
}

RgbImage Scene::Render(const SceneState& state) const {
    RgbImage image(kSceneWidth, kSceneHeight);
    for (int y = 0; y < kSceneHeight; ++y) {
        for (int x = 0; x < kSceneWidth; ++x) {
            const double px = x + 0.5;
            const double py = y + 0.5;
            const Rgb colour = Colour(ObjectAt(state, px, py), state, px, py);
            std::uint8_t* pixel = image.Pixel(x, y);
            pixel[0] = Byte(colour.r);
            pixel[1] = Byte(colour.g);
            pixel[2] = Byte(colour.b);
        }
    }
    return image;
}
