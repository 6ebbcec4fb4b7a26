#pragma once
// The text of the capture statistics box: frames, errors, transfer rates and frame rate.

#include <cstdint>
#include <string>

// Two pairs of (time in high-resolution counter ticks, bytes) kept with the link.
struct TransferCounters {
    std::int64_t overallTicks = 0;
    std::int64_t overallBytes = 0;
    std::int64_t peakTicks = 0;
    std::int64_t peakBytes = 0;
};

// "captured %d frames\n(%d errors)\n", then the Overall and Peak lines for counters with a
// positive time, then the frame rate once more than 10 frames arrived in a positive time.
[[nodiscard]] std::string CaptureStatsText(int frames, int errors, std::int64_t elapsedTicks,
                                           std::int64_t ticksPerSecond,
                                           const TransferCounters& counters);

// "\n<elapsed> elapsed, <size> MB\n" for a recording: elapsed as M:SS (H:MM:SS from an hour
// on), the file's size in millions of bytes with one decimal.
[[nodiscard]] std::string RecordingLine(std::int64_t elapsedTicks, std::int64_t ticksPerSecond,
                                        std::uint64_t fileBytes);
