#pragma once
// The camera tool's application: its profile, caption and sound set-up, then the main dialog,
// run modally for the whole session.

#include <optional>

#include "platform/AddressText.h"

class CLumivorApp {
public:
    // The address the dialog opens with instead of the stored one (the monitor passes it).
    void SetStartAddress(const RobotAddress& address) { m_startAddress = address; }
    // Returns false: the program ends when the dialog closes.
    bool InitInstance();

private:
    std::optional<RobotAddress> m_startAddress;
};
