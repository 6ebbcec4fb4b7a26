#pragma once
// The robot address both programs remember between runs: section "Settings", entry "IPADDR"
// of the program's profile, as dotted text.

#include "platform/AddressText.h"

// The stored address, read as leniently as the profile has always been read; fallback when
// nothing usable is stored.
[[nodiscard]] RobotAddress LoadRobotAddress(const RobotAddress& fallback = kDefaultRobotAddress);

void SaveRobotAddress(const RobotAddress& address);
