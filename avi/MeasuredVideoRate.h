#pragma once
// The video rate a recording really had: frames written over the time since the first one,
// so that picture and sound, which is written as it arrives, keep time in a player.

#include <chrono>
#include <cstdint>
#include <optional>

struct VideoRate {
    static constexpr std::uint32_t kScale = 1000;  // rate / kScale frames a second
    std::uint32_t rate = 0;
    std::uint32_t microSecondsPerFrame = 0;
};

// nullopt while no time has passed since the first frame (the nominal rate then stands).
[[nodiscard]] std::optional<VideoRate> MeasuredVideoRate(std::uint32_t frames,
                                                         std::chrono::microseconds sinceFirst);
