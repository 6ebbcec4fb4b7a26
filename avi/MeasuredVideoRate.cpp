/*
 * Derives the frame rate from elapsed time, as a scaled rate and as a frame duration.
 */
#include "avi/MeasuredVideoRate.h"

#include <algorithm>
#include <cmath>
#include <limits>

std::optional<VideoRate> MeasuredVideoRate(std::uint32_t frames,
                                           std::chrono::microseconds firstToLast) {
    if (frames < 2 || firstToLast.count() <= 0) {
        return std::nullopt;
    }
    // 301 frames over 10,000,000 microseconds are 300 intervals: 30 a second, stored as 30000, and
    // 33333 microseconds a frame.
    const double intervals = frames - 1;
    const auto micros = static_cast<double>(firstToLast.count());
    const double perSecond = intervals * 1e6 / micros;
    constexpr double kMax = std::numeric_limits<std::uint32_t>::max();
    VideoRate measured;
    // At least 1, so a very slow recording never gets rate 0.
    measured.rate = static_cast<std::uint32_t>(
        std::clamp(std::round(perSecond * VideoRate::kScale), 1.0, kMax));
    measured.microSecondsPerFrame =
        static_cast<std::uint32_t>(std::clamp(std::round(micros / intervals), 1.0, kMax));
    return measured;
}
