#include "camtool/LanTest.h"

#include <chrono>
#include <thread>

#include "camtool/CameraConnection.h"
#include "camtool/CaptureStats.h"
#include "camtool/LatestFrame.h"

bool RunLanTest(RobotLink& link, const CameraSetup& setup, const RobotAddress& address,
                CommandUi& ui) {
    if (!ConnectRobot(link, setup, address, ui)) {
        ui.ShowMessage(kMessageFailedToConnect);
        return false;
    }
    ui.OpenStatus(kStatusLanTest);
    CaptureStats& stats = TheCaptureStats();
    stats.Reset(&link);
    if (!ui.StopRequested()) {
        do {
            link.FetchFrame();
            LatestFrameSlot& latest = LatestFrame();
            if (latest.ready) {
                latest.ready = false;
                stats.Update(ui, true);
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(kIdlePassPauseMs));
                stats.Update(ui, false);
            }
        } while (!ui.StopRequested());
    }
    ui.CloseStatus();
    ui.FlushInput();
    DisconnectRobot(link);
    return true;
}
