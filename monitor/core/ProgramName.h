#pragma once
// The monitor's name as it introduces itself: in its messages on the command line, in its
// window's caption and to live viewers.

inline constexpr char kProgramName[] = "Korvalis";
