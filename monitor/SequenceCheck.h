#pragma once
// The gap check on event-record sequence numbers.

#include <cstdint>
#include <optional>
#include <string>

// " { lost %d SEMDATA records }" when a record was seen before (last != -1) and sequence does
// not follow it; the count wraps as signed 32-bit arithmetic does on the robot. Always sets
// last = sequence.
[[nodiscard]] std::optional<std::string> LostRecordsLine(std::int32_t& last, std::int32_t sequence);
