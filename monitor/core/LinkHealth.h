#pragma once
// The state of the link as the user sees it: connecting, connected, connection lost (three
// ticks in a row in which every step failed, or the robot closed the connection under a
// tick) and disconnected.

enum class LinkState { Disconnected, Connecting, Connected, ConnectionLost };

class LinkHealth {
public:
    static constexpr int kFailedTicksForLost = 3;

    void SetConnecting() { Set(LinkState::Connecting); }
    void SetConnected() { Set(LinkState::Connected); }
    void SetDisconnected() { Set(LinkState::Disconnected); }

    // One tick's outcome; true when it changed the state (lost, or back to connected).
    bool AddTick(bool everyStepFailed, bool peerClosed);

    [[nodiscard]] LinkState State() const { return m_state; }

private:
    void Set(LinkState state) {
        m_state = state;
        m_failedInARow = 0;
    }

    LinkState m_state = LinkState::Disconnected;
    int m_failedInARow = 0;
};

// "connecting", "connected", "connection lost", "disconnected".
[[nodiscard]] const char* LinkStateText(LinkState state);
