#pragma once
// The running statistics of a LAN test or a capture: pictures received, failed fetch steps,
// frame rate since the reset and the link's transfer rates, shown in the status window.

#include <chrono>
#include <cstdint>
#include <string>

#include "camtool/CaptureStatsText.h"

class CommandUi;
class RobotLink;

class CaptureStats {
public:
    // Starts again at 0 frames and 0 errors. With a link, its received bytes give the
    // transfer-rate lines (overall since the reset, and the fastest pass).
    void Reset(const RobotLink* link = nullptr);
    // Counts the picture if one arrived and shows the text when it changed.
    void Update(CommandUi& ui, bool pictureArrived);
    // For a recording: the frames are those the file holds, and a line with the time since the
    // reset and the file's size follows the statistics.
    void UpdateRecording(CommandUi& ui, int framesInFile, std::uint64_t fileBytes);

    // A failed fetch step (the link's, or a picture that does not decode).
    void CountError() { ++m_errors; }

    [[nodiscard]] int Frames() const { return m_frames; }
    [[nodiscard]] int Errors() const { return m_errors; }
    [[nodiscard]] const std::string& LastText() const { return m_lastText; }

private:
    using Clock = std::chrono::steady_clock;
    [[nodiscard]] TransferCounters ReadTransferCounters(Clock::time_point now);
    void Show(CommandUi& ui, const std::string* recordingLine, Clock::time_point now);

    int m_frames = 0;
    int m_errors = 0;
    Clock::time_point m_start{};
    std::string m_lastText;
    const RobotLink* m_link = nullptr;
    std::uint64_t m_startBytes = 0;
    Clock::time_point m_lastReading{};
    std::uint64_t m_lastBytes = 0;
    std::int64_t m_peakTicks = 0;
    std::int64_t m_peakBytes = 0;
};
