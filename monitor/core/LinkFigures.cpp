/*
 * Keeps the last seconds of ticks in a deque and derives the rates from it on demand, while the
 * totals grow with each AddTick. Times must not run backwards, since the oldest sample is taken to
 * be in front.
 */
#include "monitor/core/LinkFigures.h"

#include <algorithm>

void LinkFigures::Restart(double now) {
    m_window.clear();
    m_since = now;
    m_lastGoodReply = now;
}

void LinkFigures::AddTick(double now, const TickTraffic& traffic) {
    m_window.push_back({now, traffic});
    DropBefore(now - kWindowSeconds);
    m_totals.pictures += traffic.pictures;
    m_totals.bytes += traffic.bytes;
    m_totals.records += traffic.records;
    m_totals.lostRecords += traffic.lostRecords;
    if (traffic.goodReply) {
        m_lastGoodReply = now;
    }
}

void LinkFigures::DropBefore(double cutoff) {
    while (!m_window.empty() && m_window.front().at <= cutoff) {
        m_window.pop_front();
    }
}

LinkRates LinkFigures::RatesAt(double now) const {
    double pictures = 0.0;
    double bytes = 0.0;
    double records = 0.0;
    for (const Sample& sample : m_window) {
        // Tests the window again because time may have passed since the last AddTick trimmed it.
        if (sample.at > now - kWindowSeconds && sample.at <= now) {
            pictures += sample.traffic.pictures;
            bytes += static_cast<double>(sample.traffic.bytes);
            records += sample.traffic.records;
        }
    }
    // Dividing by at least 1 s keeps a fresh connection from showing wild rates: 2 pictures after
    // 0.2 s give 2 a second, not 10.
    const double span = std::clamp(now - m_since, 1.0, kWindowSeconds);
    return {pictures / span, bytes / 1024.0 / span, records / span};
}

std::optional<double> LinkFigures::ReplyAgeAt(double now) const {
    if (!m_lastGoodReply) {
        return std::nullopt;
    }
    return std::max(0.0, now - *m_lastGoodReply);
}
