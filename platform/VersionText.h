#pragma once
// What every program says about itself (--version, the About boxes): its version, who holds
// the copyright and the licence it is published under.

#include <string>
#include <string_view>

inline constexpr char kCopyrightLine[] = "Copyright (c) 2026 the Korvalis authors";
inline constexpr char kLicenceLine[] = "Published under the MIT licence.";

// "PROGRAM VERSION", the copyright line and the licence line, each ending in a newline.
[[nodiscard]] std::string VersionText(std::string_view program);
