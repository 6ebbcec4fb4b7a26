#include "camtool/CaptureStatsText.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace {

constexpr int kFramesBeforeRate = 10;

// The texts are short; a buffer of this size holds any of them whole.
constexpr std::size_t kLineBytes = 128;

// length: what snprintf returned for a buffer of kLineBytes.
void Append(std::string& text, const char* line, int length) {
    if (length > 0) {
        text.append(line, std::min(static_cast<std::size_t>(length), kLineBytes - 1));
    }
}

// "\n<name>: <KB/s> KB/s\n    (<Mbps> Mbps)" for bytes moved in ticks; rate in whole bytes a
// second, truncated. The KB/s figure is printed at full width, so no rate wraps around.
void AppendTransferLine(std::string& text, const char* name, std::int64_t ticks, std::int64_t bytes,
                        std::int64_t ticksPerSecond) {
    const double seconds = static_cast<double>(ticks) / static_cast<double>(ticksPerSecond);
    const auto rate = static_cast<std::int64_t>(static_cast<double>(bytes) / seconds);
    char line[kLineBytes];
    Append(text, line,
           std::snprintf(line, sizeof line, "\n%s: %" PRId64 " KB/s\n    (%.3f Mbps)", name,
                         rate / 1000, static_cast<double>(rate) * 0.000008));
}

}  // namespace

std::string CaptureStatsText(int frames, int errors, std::int64_t elapsedTicks,
                             std::int64_t ticksPerSecond, const TransferCounters& counters) {
    std::string text;
    char line[kLineBytes];
    Append(text, line,
           std::snprintf(line, sizeof line, "captured %d frames\n(%d errors)\n", frames, errors));
    if (ticksPerSecond <= 0) {
        return text;  // no clock to turn ticks into seconds
    }
    if (counters.overallTicks > 0) {
        AppendTransferLine(text, "Overall", counters.overallTicks, counters.overallBytes,
                           ticksPerSecond);
    }
    if (counters.peakTicks > 0) {
        AppendTransferLine(text, "Peak", counters.peakTicks, counters.peakBytes, ticksPerSecond);
    }
    if (frames > kFramesBeforeRate && elapsedTicks > 0) {
        const double elapsed =
            static_cast<double>(elapsedTicks) / static_cast<double>(ticksPerSecond);
        Append(text, line,
               std::snprintf(line, sizeof line, "\n%.2f frames per sec\n",
                             static_cast<double>(frames) / elapsed));
    }
    return text;
}

std::string RecordingLine(std::int64_t elapsedTicks, std::int64_t ticksPerSecond,
                          std::uint64_t fileBytes) {
    const std::int64_t seconds =
        ticksPerSecond > 0 ? std::max<std::int64_t>(elapsedTicks, 0) / ticksPerSecond : 0;
    const double megabytes = static_cast<double>(fileBytes) / 1e6;
    char line[kLineBytes];
    int length = 0;
    if (seconds >= 3600) {
        length = std::snprintf(line, sizeof line, "\n%" PRId64 ":%02d:%02d elapsed, %.1f MB\n",
                               seconds / 3600, static_cast<int>(seconds / 60 % 60),
                               static_cast<int>(seconds % 60), megabytes);
    } else {
        length = std::snprintf(line, sizeof line, "\n%d:%02d elapsed, %.1f MB\n",
                               static_cast<int>(seconds / 60), static_cast<int>(seconds % 60),
                               megabytes);
    }
    std::string text;
    Append(text, line, length);
    return text;
}
