/*
 * Picks the action for a lost link; reconnection outranks the unattended run.
 */
#include "monitor/core/LinkLossRule.h"

LinkLossAction LinkLossRule::Action() const {
    if (m_reconnect) {
        return LinkLossAction::Reconnect;
    }
    return m_unattended ? LinkLossAction::EndRun : LinkLossAction::KeepPolling;
}
