/*
 * Measures gaps between sequence numbers in unsigned 32-bit arithmetic, which may wrap, with -1
 * standing for no record yet. LostRecordsLine moves last forward; ForwardGap changes nothing.
 */
#include "monitor/core/SequenceCheck.h"

#include <cstdio>

std::optional<std::string> LostRecordsLine(std::int32_t& last, std::int32_t sequence) {
    const std::int32_t previous = last;
    last = sequence;
    // The robot's counter wraps, so the gap is taken modulo 2^32 and read back as signed.
    const std::uint32_t expected = static_cast<std::uint32_t>(previous) + 1U;
    if (previous == -1 || static_cast<std::uint32_t>(sequence) == expected) {
        return std::nullopt;
    }
    // After 10, sequence 14 gives 14 - 11 = 3 lost, and sequence 5 gives -6.
    const auto lost = static_cast<std::int32_t>(static_cast<std::uint32_t>(sequence) - expected);
    char text[48];
    std::snprintf(text, sizeof text, " { lost %d SEMDATA records }", lost);
    return std::string(text);
}

long long ForwardGap(std::int32_t last, std::int32_t sequence) {
    if (last == -1) {
        return 0;
    }
    const auto gap = static_cast<std::int32_t>(static_cast<std::uint32_t>(sequence) -
                                               static_cast<std::uint32_t>(last) - 1U);
    // A repeated number gives -1 and so counts as 0.
    return gap > 0 ? gap : 0;
}
