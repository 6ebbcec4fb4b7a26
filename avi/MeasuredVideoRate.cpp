#include "avi/MeasuredVideoRate.h"

#include <algorithm>
#include <cmath>
#include <limits>

std::optional<VideoRate> MeasuredVideoRate(std::uint32_t frames,
                                           std::chrono::microseconds sinceFirst) {
    if (frames == 0 || sinceFirst.count() <= 0) {
        return std::nullopt;
    }
    const double seconds = static_cast<double>(sinceFirst.count()) / 1e6;
    const double perSecond = static_cast<double>(frames) / seconds;
    constexpr double kMax = std::numeric_limits<std::uint32_t>::max();
    VideoRate measured;
    measured.rate = static_cast<std::uint32_t>(
        std::clamp(std::round(perSecond * VideoRate::kScale), 1.0, kMax));
    measured.microSecondsPerFrame = static_cast<std::uint32_t>(
        std::clamp(std::round(static_cast<double>(sinceFirst.count()) / frames), 1.0, kMax));
    return measured;
}
