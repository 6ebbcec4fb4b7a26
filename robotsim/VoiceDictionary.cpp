/*
 * Keeps ten words in the order they were heard and writes them out as a fixed-size record. The
 * position carries the order, so Heard moves entries around and nothing is sorted by time.
 */
#include "robotsim/VoiceDictionary.h"

#include <algorithm>
#include <cmath>

#include "link/Protocol.h"

namespace {

// The robot's clock had been running for a while before the simulator started.
constexpr std::int32_t kClockAtStart = 500000;

}  // namespace

VoiceDictionary::VoiceDictionary() {
    constexpr std::int32_t words[] = {3, 17, 8, 21, 5, 12, 30, 1, 9, 14};
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        m_entries[i] = {words[i], kClockAtStart - 2500 * static_cast<std::int32_t>(i + 1)};
    }
}

void VoiceDictionary::Heard(std::int32_t wordId, double seconds) {
    auto found = std::find_if(m_entries.begin(), m_entries.end(),
                              [wordId](const Entry& entry) { return entry.wordId == wordId; });
    if (found == m_entries.end()) {
        found = m_entries.end() - 1;
    }
    // Entries ahead of the found one slide back by one: hearing 8 in 3, 17, 8, 21 gives 8, 3, 17,
    // 21. For a new word the last entry comes to the front and is overwritten below.
    std::rotate(m_entries.begin(), found, found + 1);
    m_entries[0] = {wordId, kClockAtStart + static_cast<std::int32_t>(std::lround(seconds * 100))};
}

std::vector<std::uint8_t> VoiceDictionary::Record() const {
    std::vector<std::uint8_t> bytes(kVoiceDictBytes);
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        WriteLe32(bytes.data() + i * 8, static_cast<std::uint32_t>(m_entries[i].wordId));
        WriteLe32(bytes.data() + i * 8 + 4, static_cast<std::uint32_t>(m_entries[i].time));
    }
    return bytes;
}
