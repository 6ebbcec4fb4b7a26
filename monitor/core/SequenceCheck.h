#pragma once
// The gap check on event-record sequence numbers.

#include <cstdint>
#include <optional>
#include <string>

// " { lost %d SEMDATA records }" when a record was seen before (last != -1) and sequence does
// not follow it; the count wraps as signed 32-bit arithmetic does on the robot. Always sets
// last = sequence.
[[nodiscard]] std::optional<std::string> LostRecordsLine(std::int32_t& last, std::int32_t sequence);

// How many records were skipped between last and sequence when sequence lies ahead (0 for the
// first record, a follower, or a number that went backwards).
[[nodiscard]] long long ForwardGap(std::int32_t last, std::int32_t sequence);
