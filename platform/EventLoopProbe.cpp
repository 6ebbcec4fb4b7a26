/*
 * Measures how late an event loop serves a single-shot timer by comparing a steady clock with the
 * moment the timer was due. Each firing is recorded and then arms the next one, so one delay does
 * not carry over into the following reading.
 */
#include "platform/EventLoopProbe.h"

EventLoopProbe::EventLoopProbe(int intervalMs, QObject* parent)
    : QObject(parent), m_intervalMs(intervalMs) {
    m_timer.setSingleShot(true);
    // A coarse timer may fire up to 5 % late by design, which would show as a stall.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnFired(); });
}

void EventLoopProbe::Start() {
    m_longest = Clock::duration::zero();
    m_count = 0;
    m_running = true;
    Arm();
}

void EventLoopProbe::Stop() {
    // Without this check a second Stop would measure against an old due moment and count idle time
    // as lateness.
    if (!m_running) {
        return;
    }
    m_timer.stop();
    Observe(Clock::now());
    m_running = false;
}

double EventLoopProbe::LongestLatenessMs() const {
    return std::chrono::duration<double, std::milli>(m_longest).count();
}

void EventLoopProbe::Arm() {
    m_due = Clock::now() + std::chrono::milliseconds(m_intervalMs);
    m_timer.start(m_intervalMs);
}

void EventLoopProbe::OnFired() {
    Observe(Clock::now());
    ++m_count;
    Arm();
}

void EventLoopProbe::Observe(Clock::time_point now) {
    if (now > m_due && now - m_due > m_longest) {
        m_longest = now - m_due;
    }
}
