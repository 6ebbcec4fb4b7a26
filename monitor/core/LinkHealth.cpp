/*
 * Counts the ticks in a row in which every step failed and turns the count, or a closed stream,
 * into a LinkState. One good tick resets the count and brings a lost link back.
 */
#include "monitor/core/LinkHealth.h"

bool LinkHealth::AddTick(bool everyStepFailed, bool peerClosed) {
    // While connecting or disconnected, a tick changes nothing, not even the count.
    if (m_state != LinkState::Connected && m_state != LinkState::ConnectionLost) {
        return false;
    }
    const LinkState before = m_state;
    if (!everyStepFailed && !peerClosed) {
        m_failedInARow = 0;
        m_state = LinkState::Connected;
        return before != m_state;
    }
    ++m_failedInARow;
    // A closed stream cannot bring another reply: lost at once.
    if (peerClosed || m_failedInARow >= kFailedTicksForLost) {
        m_state = LinkState::ConnectionLost;
    }
    // False for further failures of a link already lost, so a loss is reported once.
    return before != m_state;
}

const char* LinkStateText(LinkState state) {
    switch (state) {
        case LinkState::Connecting:
            return "connecting";
        case LinkState::Connected:
            return "connected";
        case LinkState::ConnectionLost:
            return "connection lost";
        case LinkState::Disconnected:
            return "disconnected";
    }
    return "disconnected";
}
