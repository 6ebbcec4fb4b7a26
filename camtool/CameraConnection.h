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

// How far a connection came: no link (no robot, or a hello the link refused), a robot whose
// version is refused (the link closed again), or a link ready for the command.
enum class RobotConnection { NoLink, OldVersion, Ready };

// Opens the link and checks the version; a refused version shows its message and closes the
// link again. The address is saved once the link opened, whatever the version.
[[nodiscard]] RobotConnection ConnectRobotFor(RobotLink& link, const RobotAddress& address,
                                              CommandUi& ui);
// The same, true only when the link is ready.
[[nodiscard]] bool ConnectRobot(RobotLink& link, const RobotAddress& address, CommandUi& ui);

// A half-second pause, then the link closed if open.
void DisconnectRobot(RobotLink& link);
