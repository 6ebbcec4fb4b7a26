#pragma once
// The LAN speed test: pictures fetched back to back, neither shown nor stored, with the
// counts and rates in the status window until a stop is requested.

#include "camtool/CameraSetup.h"
#include "camtool/CommandUi.h"
#include "link/RobotLink.h"

inline constexpr char kStatusLanTest[] = "LAN Test";
inline constexpr int kIdlePassPauseMs = 10;

// Connects (showing "Failed to connect" when that fails), runs the test and disconnects.
// False when it never connected.
bool RunLanTest(RobotLink& link, const CameraSetup& setup, const RobotAddress& address,
                CommandUi& ui);
