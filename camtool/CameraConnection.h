#pragma once
// The camera tool's one link to the robot, and the connection step its three commands share:
// open, check the robot-side version, put the link into frame mode.

#include "camtool/CameraSetup.h"
#include "camtool/CommandUi.h"
#include "link/RobotLink.h"

inline constexpr char kMessageOldVersion[] =
    "Old Ferrovel/Halcyra version is not supported\nPlease upgrade stick";
inline constexpr char kMessageFailedToConnect[] = "Failed to connect";
inline constexpr char kMessageInvalidData[] = "Invalid data entered";

inline constexpr int kDisconnectPauseMs = 500;

// Process-wide; created closed, closed at exit if still open.
[[nodiscard]] RobotLink& TheCameraLink();

// Versions 2.52 to 2.99 (major * 100 + minor); -1 (no answer) is refused.
[[nodiscard]] constexpr bool IsSupportedVersion(int version) {
    return version >= 252 && version <= 299;
}

// Opens the link and checks the version; a refused version shows its message and closes the
// link again. The address is saved once the link opened, whatever the version. On success the
// link fetches frames for the set-up into LatestFrame.
[[nodiscard]] bool ConnectRobot(RobotLink& link, const CameraSetup& setup,
                                const RobotAddress& address, CommandUi& ui);

// A half-second pause, then the link closed if open.
void DisconnectRobot(RobotLink& link);
