/*
 * Turns frame and error counts, a steady clock and the link's received-byte counter into the
 * status window's text. Reset takes the baselines that later updates subtract from, so it has to
 * come first. Each update reads the byte counter afresh, measures the stretch since the previous
 * reading for the peak, and hands the composed text to the window only when it changed.
 */
#include "camtool/CaptureStats.h"

#include "camtool/CommandUi.h"
#include "link/RobotLink.h"

namespace {

constexpr std::int64_t kTicksPerSecond =
    std::chrono::steady_clock::period::den / std::chrono::steady_clock::period::num;

std::int64_t TicksBetween(std::chrono::steady_clock::time_point from,
                          std::chrono::steady_clock::time_point to) {
    return static_cast<std::int64_t>((to - from).count());
}

// a/aTicks > b/bTicks without dividing; times are positive.
bool FasterThan(std::int64_t aBytes, std::int64_t aTicks, std::int64_t bBytes,
                std::int64_t bTicks) {
    // Cross-multiplied: 3000 bytes in 2 ticks beat 4000 in 3, since 9000 > 8000. Floating point
    // keeps large products from overflowing 64 bits.
    return static_cast<long double>(aBytes) * static_cast<long double>(bTicks) >
           static_cast<long double>(bBytes) * static_cast<long double>(aTicks);
}

}  // namespace

void CaptureStats::Reset(const RobotLink* link) {
    m_frames = 0;
    m_errors = 0;
    m_lastText.clear();
    m_start = Clock::now();
    // Kept but not owned: the link must outlive every update up to the next Reset.
    m_link = link;
    m_startBytes = link != nullptr ? link->BytesReceived() : 0;
    m_lastReading = m_start;
    m_lastBytes = m_startBytes;
    m_peakTicks = 0;
    m_peakBytes = 0;
}

TransferCounters CaptureStats::ReadTransferCounters(Clock::time_point now) {
    TransferCounters counters;
    if (m_link == nullptr) {
        return counters;
    }
    const std::uint64_t bytes = m_link->BytesReceived();
    const std::int64_t passTicks = TicksBetween(m_lastReading, now);
    const auto passBytes = static_cast<std::int64_t>(bytes - m_lastBytes);
    // A stretch without time or new bytes sets no peak, so zero m_peakTicks means none yet.
    if (passTicks > 0 && passBytes > 0 &&
        (m_peakTicks == 0 || FasterThan(passBytes, passTicks, m_peakBytes, m_peakTicks))) {
        m_peakTicks = passTicks;
        m_peakBytes = passBytes;
    }
    // Moves on even without a new peak, so the next stretch is measured alone.
    m_lastReading = now;
    m_lastBytes = bytes;

    const auto overallBytes = static_cast<std::int64_t>(bytes - m_startBytes);
    // Counters left at zero keep both rate lines out of the text.
    if (overallBytes > 0) {
        counters.overallTicks = TicksBetween(m_start, now);
        counters.overallBytes = overallBytes;
        counters.peakTicks = m_peakTicks;
        counters.peakBytes = m_peakBytes;
    }
    return counters;
}

void CaptureStats::Update(CommandUi& ui, bool pictureArrived) {
    if (pictureArrived) {
        ++m_frames;
    }
    Show(ui, nullptr, Clock::now());
}

void CaptureStats::UpdateRecording(CommandUi& ui, int framesInFile, std::uint64_t fileBytes) {
    // Assigned, not added, so the count can also fall.
    m_frames = framesInFile;
    const Clock::time_point now = Clock::now();
    const std::string line = RecordingLine(TicksBetween(m_start, now), kTicksPerSecond, fileBytes);
    Show(ui, &line, now);
}

void CaptureStats::Show(CommandUi& ui, const std::string* recordingLine, Clock::time_point now) {
    const TransferCounters counters = ReadTransferCounters(now);
    std::string text =
        CaptureStatsText(m_frames, m_errors, TicksBetween(m_start, now), kTicksPerSecond, counters);
    if (recordingLine != nullptr) {
        text += *recordingLine;
    }
    if (text != m_lastText) {
        ui.SetStats(text);
        m_lastText = std::move(text);
    }
}
