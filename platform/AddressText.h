#pragma once
// The robot address as text: read leniently from the per-user profile, strictly from a
// command line, written as "%d.%d.%d.%d".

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

// Exactly four decimal numbers from 0 to 255 joined by dots, nothing before or after, no
// signs, blanks or leading zeros ("127.0.0", "1.2.3.256" and "01.2.3.4" are refused). A
// leading zero is refused rather than guessed at: other tools read "010" as octal.
[[nodiscard]] bool ParseStrictDottedAddress(std::string_view text, RobotAddress& address);

[[nodiscard]] std::string FormatDottedAddress(const RobotAddress& address);
