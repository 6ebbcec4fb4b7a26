#include "camtool/LumivorApp.h"

#include "audio/RobotAudio.h"
#include "camtool/LumivorDlg.h"
#include "platform/InputState.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"

bool CLumivorApp::InitInstance() {
    SetProfileName("Lumivor");
    SetMessageCaption("Lumivor");
    // The preview plays at most a few seconds behind the robot (a capture writes every chunk).
    RobotAudio::SetQueueLimit(RobotAudio::kPreviewQueueLimit);
    InputState::Install();
    CLumivorDlg dialog;
    if (m_startAddress) {
        dialog.SetAddress(*m_startAddress);
    }
    dialog.exec();
    return false;
}
