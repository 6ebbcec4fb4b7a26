#include "camtool/RelayedCommandUi.h"

void RelayedCommandUi::StopWatching() {
    m_watching = false;
    m_stop = false;
}

void RelayedCommandUi::ShowMessage(const std::string& text) {
    m_onUi.Call([this, &text] {
        StopWatching();
        m_inner.ShowMessage(text);
    });
    m_loopAsked = false;
}

bool RelayedCommandUi::AskYesNo(const std::string& text) {
    bool yes = false;
    m_onUi.Call([this, &text, &yes] {
        StopWatching();
        yes = m_inner.AskYesNo(text);
    });
    m_loopAsked = false;
    return yes;
}

void RelayedCommandUi::OpenStatus(const std::string& status) {
    m_onUi.Post([this, status] { m_inner.OpenStatus(status); });
}

void RelayedCommandUi::SetStatus(const std::string& status) {
    m_onUi.Post([this, status] { m_inner.SetStatus(status); });
}

void RelayedCommandUi::SetStats(const std::string& stats) {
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
    if (!m_loopAsked || m_passHook || !m_onUi.Threaded()) {
        m_loopAsked = true;
        m_onUi.Call([this] {
            if (m_passHook) {
                m_passHook();
            }
            m_watching = true;
            if (m_inner.StopRequested()) {
                m_stop = true;
            }
        });
    }
    return m_stop.load();
}

void RelayedCommandUi::FlushInput() {
    m_onUi.Call([this] {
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
