#pragma once
// The robot's voice dictionary: ten words, the last heard first, each with the time it was
// heard in 10 ms ticks.

#include <array>
#include <cstdint>
#include <vector>

class VoiceDictionary {
public:
    struct Entry {
        std::int32_t wordId;
        std::int32_t time;  // 10 ms ticks
    };

    VoiceDictionary();
    // The word moves to the front (or enters it, pushing out the oldest).
    void Heard(std::int32_t wordId, double seconds);
    // 80 bytes: ten entries of word id and time value, little-endian.
    [[nodiscard]] std::vector<std::uint8_t> Record() const;
    [[nodiscard]] const std::array<Entry, 10>& Entries() const { return m_entries; }

private:
    std::array<Entry, 10> m_entries{};
};
