#pragma once
// Serves a session recording again: each request of a command gets that command's next
// recorded reply, byte for byte, once its time in the recording has come (scaled by a speed);
// earlier requests get "nothing yet". When a command's replies run out it starts over with the
// session's next round, or keeps answering "nothing yet" when told to play once.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "record/McapReader.h"

class ReplaySource {
public:
    using Clock = std::chrono::steady_clock;

    struct Options {
        double speed = 1.0;  // 2: twice as fast as recorded; 0: as fast as asked
        bool once = false;   // after the last reply, "nothing yet" instead of starting over
    };

    // Reads every recorded reply of the file; false if it holds none, cannot be opened, is no
    // MCAP file, is damaged before its first reply, or is refused for sizes it cannot hold or
    // that pass the limits (LoadError() says which).
    [[nodiscard]] bool Load(const std::string& path, const Options& options);
    // The same, with other bounds on what the file may make it read and hold.
    [[nodiscard]] bool Load(const std::string& path, const Options& options,
                            const McapReader::Limits& limits);
    // Why the last Load failed, in a few words.
    const std::string& LoadError() const { return m_loadError; }
    // A new client hears the session from its start.
    void Restart(Clock::time_point now);
    // The bytes to send for this request: a recorded reply, or for a framed command with no
    // reply due, a zero length word; nullopt when the recording has nothing for the command.
    [[nodiscard]] std::optional<std::vector<std::uint8_t>> Next(std::uint8_t command,
                                                                Clock::time_point now);
    // Replies recorded for this command.
    [[nodiscard]] std::size_t Count(std::uint8_t command) const;

private:
    struct Reply {
        std::uint64_t offsetNs;  // since the recording's first reply
        std::vector<std::uint8_t> bytes;
    };
    struct Cursor {
        std::size_t index = 0;
        std::uint64_t round = 0;
    };

    Options m_options;
    std::string m_loadError;
    std::map<std::uint8_t, std::vector<Reply>> m_replies;
    std::map<std::uint8_t, Cursor> m_cursors;
    std::uint64_t m_roundNs = 0;  // one pass through the session
    Clock::time_point m_start{};
};
