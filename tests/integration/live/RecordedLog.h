#pragma once
// The session recording's messages of one channel, and where a viewer's messages of that
// channel sit among them: a viewer that joined late and left early holds one contiguous run
// of the recording's, in the same order, with the same times and bytes.

#include <cstdint>
#include <string>
#include <vector>

struct LogEntry {
    std::uint64_t timeNs = 0;
    std::string payload;
    bool operator==(const LogEntry& other) const = default;
};

// The messages of `topic` in the MCAP file, in file order; false with the reason in `error`.
[[nodiscard]] bool ReadRecordedTopic(const std::string& path, const std::string& topic,
                                     std::vector<LogEntry>& entries, std::string& error);

// The position in `recorded` where `seen` starts as one contiguous run; -1 if it is none.
long ContiguousRunStart(const std::vector<LogEntry>& recorded, const std::vector<LogEntry>& seen);
