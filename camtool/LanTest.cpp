/*
 * Measures the link by counting pictures: the statistics are reset once connected, updated on each
 * callback from the passes, and left in the session after disconnecting.
 */
#include "camtool/LanTest.h"

#include "camtool/CameraConnection.h"
#include "camtool/CameraPass.h"

bool RunLanTest(CameraSession& session, const CameraSetup& setup, const RobotAddress& address,
                CommandUi& ui) {
    RobotLink& link = session.Link();
    // A failed connection returns before the status opens, so there is nothing to close.
    if (!ConnectRobot(link, address, ui)) {
        ui.ShowMessage(kMessageFailedToConnect);
        return false;
    }
    ui.OpenStatus(kStatusLanTest);
    CaptureStats& stats = session.Stats();
    stats.Reset(&link);
    // Nothing is composed, so the display buffer of this copy is never written.
    CameraSetup passSetup = setup;
    (void)RunPasses(session, passSetup, FrameUse::Count, ui, [&](bool arrived) {
        stats.Update(ui, arrived);
        return true;
    });
    ui.CloseStatus();
    ui.FlushInput();
    DisconnectRobot(link);
    return true;
}
