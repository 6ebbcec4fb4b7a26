#pragma once
// The connection step the camera tool's three commands share: open the link and check the
// robot-side version.

#include "camtool/CommandUi.h"
#include "link/RobotLink.h"

inline constexpr char kMessageOldVersion[] =
    "Old Ferrovel/Halcyra version is not supported\nPlease upgrade stick";
inline constexpr char kMessageFailedToConnect[] = "Failed to connect";
inline constexpr char kMessageInvalidData[] = "Invalid data entered";

inline constexpr int kDisconnectPauseMs = 500;

// Versions 2.52 to 2.99 (major * 100 + minor); -1 (no answer) is refused.
[[nodiscard]] constexpr bool IsSupportedVersion(int version) {
    return version >= 252 && version <= 299;
}

// Opens the link and checks the version; a refused version shows its message and closes the
// link again. The address is saved once the link opened, whatever the version.
[[nodiscard]] bool ConnectRobot(RobotLink& link, const RobotAddress& address, CommandUi& ui);

// A half-second pause, then the link closed if open.
void DisconnectRobot(RobotLink& link);
