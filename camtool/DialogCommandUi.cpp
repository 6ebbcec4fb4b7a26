/*
 * Answers a camera command with windows and takes keyboard and mouse input away from them while
 * its loop runs. m_looping pairs each BeginLoop with one EndLoop: HoldInputForLoop or the first
 * StopRequested begins, and FlushInput or the destructor ends. Status and statistics texts are
 * dropped while no status window is open.
 */
#include "camtool/DialogCommandUi.h"

#include "platform/InputState.h"
#include "platform/MessageBox.h"
#include "platform/RobotAddressStore.h"

DialogCommandUi::~DialogCommandUi() {
    if (m_looping) {
        InputState::EndLoop();
    }
}

void DialogCommandUi::ShowMessage(const std::string& text) {
    // A box shown after a loop must be answerable: the stop key press is dropped first so it
    // cannot dismiss the box, and input reaches windows again.
    FlushInput();
    ::ShowMessage(QString::fromStdString(text), MessageButtons::Ok, m_owner);
}

bool DialogCommandUi::AskYesNo(const std::string& text) {
    FlushInput();
    return ::ShowMessage(QString::fromStdString(text), MessageButtons::YesNo, m_owner) ==
           MessageAnswer::Yes;
}

void DialogCommandUi::OpenStatus(const std::string& status) {
    m_status = std::make_unique<CCaptureStatusDlg>(m_owner);
    m_status->Create(QString::fromStdString(status));
}

void DialogCommandUi::SetStatus(const std::string& status) {
    if (m_status) {
        m_status->SetStatus(QString::fromStdString(status));
    }
}

void DialogCommandUi::SetStats(const std::string& stats) {
    if (m_status) {
        m_status->SetStats(QString::fromStdString(stats));
    }
}

void DialogCommandUi::CloseStatus() {
    m_status.reset();
}

// Does nothing once a loop is running, so an early stop press is looked for only when input was
// taken ahead of the first StopRequested.
void DialogCommandUi::HoldInputForLoop() {
    if (!m_looping) {
        InputState::BeginLoop();
        m_looping = true;
        m_heldBeforeLoop = true;
    }
}

bool DialogCommandUi::StopRequested() {
    if (!m_looping) {
        InputState::BeginLoop();
        m_looping = true;
    }
    InputState::PumpEvents();
    // Only the first pass after HoldInputForLoop counts a press already let go; later passes need
    // a stop key down at that moment.
    const bool pressedBeforeLoop = m_heldBeforeLoop && InputState::StopPressedSinceBeginLoop();
    m_heldBeforeLoop = false;
    return pressedBeforeLoop || InputState::StopKeysDown();
}

void DialogCommandUi::FlushInput() {
    m_heldBeforeLoop = false;
    if (m_looping) {
        InputState::EndLoop();
        m_looping = false;
    }
}

void DialogCommandUi::SaveAddress(const RobotAddress& address) {
    SaveRobotAddress(address);
}
