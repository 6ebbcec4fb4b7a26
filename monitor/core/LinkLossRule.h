#pragma once
// What a lost connection leads to. A window polls on over a lost link (a stalled robot may
// answer again) unless reconnection is wanted; an unattended run without reconnection has
// nobody to wait for, so it ends at once with the loss's reason and exit status 1.

enum class LinkLossAction { KeepPolling, Reconnect, EndRun };

class LinkLossRule {
public:
    // "Aibo > Reconnect Automatically", or --reconnect for an unattended run.
    void SetReconnect(bool on) { m_reconnect = on; }
    [[nodiscard]] bool Reconnect() const { return m_reconnect; }
    // A run started with --connect: nobody watches its window.
    void SetUnattended(bool on) { m_unattended = on; }

    [[nodiscard]] LinkLossAction Action() const;

private:
    bool m_reconnect = false;
    bool m_unattended = false;
};
