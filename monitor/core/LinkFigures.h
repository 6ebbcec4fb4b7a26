#pragma once
// What the poll brought in, as the status bar shows it: pictures, kilobytes and event records
// a second over the last few seconds, lost records in total, and the age of the last good
// reply. Fed once a tick with what the tick already did; times are seconds of a steady clock.

#include <cstdint>
#include <deque>
#include <optional>

struct TickTraffic {
    int pictures = 0;           // fresh camera pictures
    std::uint64_t bytes = 0;    // length words and payloads received
    int records = 0;            // event records received
    long long lostRecords = 0;  // sequence numbers skipped (forward gaps only)
    bool goodReply = false;     // at least one step got a whole reply
};

struct LinkRates {
    double picturesPerSecond = 0.0;
    double kilobytesPerSecond = 0.0;  // 1 KB = 1024 bytes
    double recordsPerSecond = 0.0;
};

struct TrafficTotals {
    long long pictures = 0;
    std::uint64_t bytes = 0;
    long long records = 0;
    long long lostRecords = 0;
};

class LinkFigures {
public:
    static constexpr double kWindowSeconds = 5.0;

    // A connection was made at now (its hello was a good reply): the rates start again; the
    // totals go on.
    void Restart(double now);
    void AddTick(double now, const TickTraffic& traffic);

    // Over the last kWindowSeconds, or since the restart when that is shorter (at least 1 s).
    [[nodiscard]] LinkRates RatesAt(double now) const;
    // Seconds since the last good reply; nothing before the first connection.
    [[nodiscard]] std::optional<double> ReplyAgeAt(double now) const;
    [[nodiscard]] const TrafficTotals& Totals() const { return m_totals; }

private:
    struct Sample {
        double at;
        TickTraffic traffic;
    };
    void DropBefore(double cutoff);

    std::deque<Sample> m_window;
    double m_since = 0.0;
    std::optional<double> m_lastGoodReply;
    TrafficTotals m_totals;
};
