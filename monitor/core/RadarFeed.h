#pragma once
// Which radar slot an event moves, and where: the kinds the radars show and the reading of an
// event's position as radar coordinates.

#include <array>
#include <cstdint>
#include <optional>

struct RadarKind {
    const char* label;
    std::uint32_t colour;  // 0x00BBGGRR
};

inline constexpr int kRadarSlots = 11;
// Indexed by slot.
extern const std::array<RadarKind, kRadarSlots> kRadarKinds;

// The slot an event code moves, or -1 for events the radars do not show.
[[nodiscard]] int RadarSlotOf(std::uint32_t eventCode);

struct RadarUpdate {
    int slot;
    bool hide;  // the object was lost: hide it on both views (h, v, d are 0)
    int h;      // -2 left .. +2 right, both views
    int v;      // -2 above .. +2 below, eye view
    int d;      // -2 ahead .. +2 behind, top view
};

// What one event body does to the radars; nullopt when it does nothing.
[[nodiscard]] std::optional<RadarUpdate> RadarUpdateFor(const std::uint8_t* body /* 40 bytes */);
