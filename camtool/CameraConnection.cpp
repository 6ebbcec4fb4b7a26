#include "camtool/CameraConnection.h"

#include <chrono>
#include <thread>

bool ConnectRobot(RobotLink& link, const RobotAddress& address, CommandUi& ui) {
    if (!link.Open(address.data())) {
        return false;
    }
    const int version = link.GetVersion();
    ui.SaveAddress(address);
    if (!IsSupportedVersion(version)) {
        ui.ShowMessage(kMessageOldVersion);
        DisconnectRobot(link);
        return false;
    }
    return true;
}

void DisconnectRobot(RobotLink& link) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kDisconnectPauseMs));
    link.Close();
}
