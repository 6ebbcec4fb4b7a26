#include "camtool/CameraConnection.h"

#include <chrono>
#include <thread>

#include "camtool/LatestFrame.h"

RobotLink& TheCameraLink() {
    static RobotLink s_link;
    return s_link;
}

bool ConnectRobot(RobotLink& link, const CameraSetup& setup, const RobotAddress& address,
                  CommandUi& ui) {
    link.SetErrorCallback(OnLinkError);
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
    LatestFrame().frameLength = setup.pictureBytes;
    link.SetFrameMode(OnFrame, setup.jpeg, setup.colourMapsWanted);
    return true;
}

void DisconnectRobot(RobotLink& link) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kDisconnectPauseMs));
    link.Close();
}
