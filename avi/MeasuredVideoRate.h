#pragma once
// The video rate a recording really had, so that picture and sound, which is written as it
// arrives, keep time in a player: the intervals between frames over the time they spanned.

#include <chrono>
#include <cstdint>
#include <optional>

struct VideoRate {
    static constexpr std::uint32_t kScale = 1000;  // rate / kScale frames a second
    std::uint32_t rate = 0;
    std::uint32_t microSecondsPerFrame = 0;
};

// frames - 1 intervals over firstToLast, the time from the first frame to the last. nullopt
// below two frames or without time between them: one frame has no rate of its own, and the
// nominal rate then stands.
[[nodiscard]] std::optional<VideoRate> MeasuredVideoRate(std::uint32_t frames,
                                                         std::chrono::microseconds firstToLast);
