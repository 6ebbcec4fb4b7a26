/*
 * Forwards a command's calls to the inner CommandUi through the hand-off, waiting where an answer
 * is needed and posting the rest. Stop presses travel back through an atomic flag, which the
 * user-interface thread sets while watching is on and the command's loop reads without waiting
 * after its first test. Boxes and flushes end the watching and clear the flag, so the next loop
 * starts afresh.
 */
#include "camtool/RelayedCommandUi.h"

#include <algorithm>

void RelayedCommandUi::StopWatching() {
    m_watching = false;
    m_stop = false;
}

void RelayedCommandUi::ShowMessage(const std::string& text) {
    CallOnUi([this, &text] {
        StopWatching();
        m_inner.ShowMessage(text);
    });
    // Makes the next StopRequested wait for the user-interface thread again, which turns the
    // watching back on.
    m_loopAsked = false;
}

bool RelayedCommandUi::AskYesNo(const std::string& text) {
    bool yes = false;
    CallOnUi([this, &text, &yes] {
        StopWatching();
        yes = m_inner.AskYesNo(text);
    });
    m_loopAsked = false;
    return yes;
}

void RelayedCommandUi::OpenStatus(const std::string& status) {
    // Captured by copy, since the posted call may run after the caller's string is gone.
    m_onUi.Post([this, status] { m_inner.OpenStatus(status); });
}

void RelayedCommandUi::SetStatus(const std::string& status) {
    m_onUi.Post([this, status] { m_inner.SetStatus(status); });
}

void RelayedCommandUi::SetStats(const std::string& stats) {
    // Put is true only when no value was waiting, so a burst of statistics queues one call, which
    // takes the newest.
    if (m_stats.Put(stats)) {
        m_onUi.Post([this] {
            if (m_stats.TakeInto(m_statsShown)) {
                m_inner.SetStats(m_statsShown);
            }
        });
    }
}

void RelayedCommandUi::CloseStatus() {
    m_onUi.Post([this] { m_inner.CloseStatus(); });
}

bool RelayedCommandUi::StopRequested() {
    if (!m_loopAsked || m_passHook) {
        m_loopAsked = true;
        CallOnUi([this] {
            if (m_passHook) {
                m_passHook();
            }
            m_watching = true;
            // Only ever sets the flag: a stop WatchStopKeys caught earlier must survive a later
            // reading of false.
            if (m_inner.StopRequested()) {
                m_stop = true;
            }
        });
    } else {
        // Run on the user-interface thread, every stop test would let it handle its events.
        EndStretch();
        m_stretchStart = Clock::now();
    }
    return m_stop.load();
}

void RelayedCommandUi::FlushInput() {
    CallOnUi([this] {
        StopWatching();
        m_inner.FlushInput();
    });
    m_loopAsked = false;
}

void RelayedCommandUi::SaveAddress(const RobotAddress& address) {
    m_onUi.Post([this, address] { m_inner.SaveAddress(address); });
}

void RelayedCommandUi::WatchStopKeys() {
    if (m_watching && m_inner.StopRequested()) {
        m_stop = true;
    }
}

void RelayedCommandUi::MarkCommandStart() {
    m_stretchStart = Clock::now();
}

void RelayedCommandUi::MarkCommandEnd() {
    EndStretch();
}

void RelayedCommandUi::CallOnUi(const std::function<void()>& work) {
    EndStretch();
    (void)m_onUi.Call(work);
    // Restarted after the wait, so time spent in a message box is not counted as work.
    m_stretchStart = Clock::now();
}

void RelayedCommandUi::EndStretch() {
    const double ms =
        std::chrono::duration<double, std::milli>(Clock::now() - m_stretchStart).count();
    m_longestStretchMs = std::max(m_longestStretchMs, ms);
}
