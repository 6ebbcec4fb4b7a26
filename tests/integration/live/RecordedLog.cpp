/*
 * Loads one topic's messages from a recording and finds where a viewer's received lines sit in
 * them as one unbroken run. Entries are compared whole, so order and repeats count.
 */
#include "tests/integration/live/RecordedLog.h"

#include <algorithm>

#include "record/McapReader.h"

// Appends to entries without clearing them; on a damaged file the messages read so far stay there
// although the result is false.
bool ReadRecordedTopic(const std::string& path, const std::string& topic,
                       std::vector<LogEntry>& entries, std::string& error) {
    McapReader reader;
    McapReader::Limits limits;
    // A minute of a session with its pictures, well past the reader's defaults.
    limits.totalBytes = 8ull << 30;
    limits.records = 50'000'000;
    if (!reader.Open(path, limits)) {
        error = "cannot read " + path + (reader.Refusal().empty() ? "" : ": " + reader.Refusal());
        return false;
    }
    // Channels are declared where the file first uses them, so they are looked up as they come.
    bool found = false;
    McapReader::Message message;
    while (reader.Next(message)) {
        const McapReader::Channel* channel = reader.FindChannel(topic);
        if (channel != nullptr && message.channelId == channel->id) {
            found = true;
            entries.push_back(
                {message.logTimeNs, std::string(message.data.begin(), message.data.end())});
        }
    }
    if (!found) {
        error = path + " holds no message of " + topic;
        return false;
    }
    // Next() returning false doesn't tell a complete file from a broken one, so the end is checked
    // separately.
    if (reader.Damaged() || !reader.ReachedDataEnd()) {
        error = path + " is damaged or cut short";
        return false;
    }
    return true;
}

// Gives the index of the first match, 0 for an empty seen and -1 when there is none.
long ContiguousRunStart(const std::vector<LogEntry>& recorded, const std::vector<LogEntry>& seen) {
    if (seen.empty()) {
        return 0;
    }
    // With 5 recorded and 3 seen, starts 0 to 2 are tried. Adding instead of subtracting keeps the
    // unsigned sizes from wrapping when seen is the longer.
    for (std::size_t start = 0; start + seen.size() <= recorded.size(); ++start) {
        if (recorded[start] == seen.front() &&
            std::equal(seen.begin(), seen.end(), recorded.begin() + static_cast<long>(start))) {
            return static_cast<long>(start);
        }
    }
    return -1;
}
