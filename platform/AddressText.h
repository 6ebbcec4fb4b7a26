#pragma once
// The robot address as the per-user profile keeps it: "%d.%d.%d.%d".

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

using RobotAddress = std::array<std::uint8_t, 4>;  // dotted order

// The address both programs start with when none was given or stored.
inline constexpr RobotAddress kDefaultRobotAddress{10, 0, 1, 100};

// True when the text starts with four integers separated by dots (leading blanks and signs
// allowed, anything after the fourth number ignored); each number keeps its low 8 bits.
[[nodiscard]] bool ParseDottedAddress(std::string_view text, RobotAddress& address);

[[nodiscard]] std::string FormatDottedAddress(const RobotAddress& address);
