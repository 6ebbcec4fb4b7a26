#pragma once
// The LAN speed test: pictures fetched back to back, neither shown nor stored, with the
// counts and rates in the status window until a stop is requested.

#include "camtool/CameraSession.h"
#include "camtool/CameraSetup.h"
#include "camtool/CommandUi.h"

inline constexpr char kStatusLanTest[] = "LAN Test";

// Connects the session's link (showing "Failed to connect" when that fails), runs the test
// and disconnects. False when it never connected.
bool RunLanTest(CameraSession& session, const CameraSetup& setup, const RobotAddress& address,
                CommandUi& ui);
