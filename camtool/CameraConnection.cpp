/*
 * Opens the robot link, accepts only supported versions, and closes it after a pause.
 */
#include "camtool/CameraConnection.h"

#include <chrono>
#include <thread>

RobotConnection ConnectRobotFor(RobotLink& link, const RobotAddress& address, CommandUi& ui) {
    if (!link.Open(address.data())) {
        return RobotConnection::NoLink;
    }
    const int version = link.GetVersion();
    // Saved before the version check, so an address that answered with an old version is kept too.
    ui.SaveAddress(address);
    if (!IsSupportedVersion(version)) {
        ui.ShowMessage(kMessageOldVersion);
        DisconnectRobot(link);
        return RobotConnection::OldVersion;
    }
    return RobotConnection::Ready;
}

bool ConnectRobot(RobotLink& link, const RobotAddress& address, CommandUi& ui) {
    return ConnectRobotFor(link, address, ui) == RobotConnection::Ready;
}

void DisconnectRobot(RobotLink& link) {
    // Blocks the calling thread, also when an old version is turned away.
    std::this_thread::sleep_for(std::chrono::milliseconds(kDisconnectPauseMs));
    link.Close();
}
