#pragma once
// What a camera command needs from its surroundings: messages, the status window, the stop
// request and the profile. The dialog answers with windows; the headless mode with the
// terminal and a frame or time budget.

#include <string>

#include "platform/AddressText.h"

class CommandUi {
public:
    virtual ~CommandUi() = default;

    virtual void ShowMessage(const std::string& text) = 0;
    // True only for Yes.
    [[nodiscard]] virtual bool AskYesNo(const std::string& text) = 0;

    virtual void OpenStatus(const std::string& status) = 0;
    virtual void SetStatus(const std::string& status) = 0;
    virtual void SetStats(const std::string& stats) = 0;
    virtual void CloseStatus() = 0;

    // Read once a pass: true when the loop must end now.
    [[nodiscard]] virtual bool StopRequested() = 0;
    // Throws away the input that piled up while the loop ran.
    virtual void FlushInput() = 0;

    // Called as soon as the link to the address opened.
    virtual void SaveAddress(const RobotAddress& address) = 0;
};
