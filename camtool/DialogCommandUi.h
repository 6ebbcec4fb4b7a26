#pragma once
// The dialog's answer to what a camera command needs: message boxes, the status window, the
// stop keys read once a pass (with events pumped so windows repaint) and the profile.

#include <memory>

#include "camtool/CaptureStatusDlg.h"
#include "camtool/CommandUi.h"

class DialogCommandUi : public CommandUi {
public:
    explicit DialogCommandUi(QWidget* owner) : m_owner(owner) {}
    ~DialogCommandUi() override;

    void ShowMessage(const std::string& text) override;
    [[nodiscard]] bool AskYesNo(const std::string& text) override;
    void OpenStatus(const std::string& status) override;
    void SetStatus(const std::string& status) override;
    void SetStats(const std::string& stats) override;
    void CloseStatus() override;
    [[nodiscard]] bool StopRequested() override;
    void FlushInput() override;
    void SaveAddress(const RobotAddress& address) override;

    // The loop about to start takes the input from now: nothing typed or clicked reaches a
    // window, and a stop pressed before the loop's first test counts even if let go by then.
    void HoldInputForLoop();

    // The open status window, or null (for tests that watch it).
    [[nodiscard]] CCaptureStatusDlg* StatusWindow() const { return m_status.get(); }

private:
    QWidget* m_owner;
    std::unique_ptr<CCaptureStatusDlg> m_status;
    bool m_looping = false;
    bool m_heldBeforeLoop = false;  // input taken by HoldInputForLoop; the loop has not asked
};
