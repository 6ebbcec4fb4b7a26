#pragma once
// When to try connecting again after the connection was lost: 2 s, then 4, 8, 16, and 30 s
// for every attempt after that.

class ReconnectSchedule {
public:
    // Milliseconds to wait before attempt number `attempt` (1 for the first).
    [[nodiscard]] static int DelayMsBefore(int attempt);

    // The wait before the next attempt; counts it.
    [[nodiscard]] int NextDelayMs() { return DelayMsBefore(++m_attempts); }
    // Attempts counted since the last Reset.
    [[nodiscard]] int Attempts() const { return m_attempts; }
    void Reset() { m_attempts = 0; }

private:
    int m_attempts = 0;
};
