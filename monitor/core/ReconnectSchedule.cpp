/*
 * Doubles a two-second wait for each further attempt and caps it at thirty seconds.
 */
#include "monitor/core/ReconnectSchedule.h"

int ReconnectSchedule::DelayMsBefore(int attempt) {
    constexpr int kFirstMs = 2000;
    constexpr int kLongestMs = 30000;
    int delay = kFirstMs;
    // Stopping at the cap also keeps delay from overflowing; attempt 5 reaches 32000 and returns
    // 30000.
    for (int i = 1; i < attempt && delay < kLongestMs; ++i) {
        delay *= 2;
    }
    return delay < kLongestMs ? delay : kLongestMs;
}
