#pragma once
// How long the thread's event loop keeps a short timer waiting, which is how long the user
// interface stood still: the timer is armed again each time it fires, so every firing is
// judged against its own due moment.

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>

class EventLoopProbe : public QObject {
public:
    static constexpr int kDefaultIntervalMs = 5;

    explicit EventLoopProbe(int intervalMs = kDefaultIntervalMs, QObject* parent = nullptr);

    // Clears the figures and arms the timer; it fires only while the thread's loop runs.
    void Start();
    // A firing that is due and has not come yet counts as late by now, so a stall that the
    // stop itself ends is not lost.
    void Stop();
    [[nodiscard]] bool Running() const { return m_running; }

    // The latest any firing came after its due moment since Start.
    [[nodiscard]] double LongestLatenessMs() const;
    // Firings since Start.
    [[nodiscard]] std::int64_t Count() const { return m_count; }

private:
    using Clock = std::chrono::steady_clock;

    void Arm();
    void OnFired();
    void Observe(Clock::time_point now);

    QTimer m_timer;
    int m_intervalMs;
    bool m_running = false;
    Clock::time_point m_due{};
    Clock::duration m_longest{};
    std::int64_t m_count = 0;
};
