/*
 * Finds the mood an event code belongs to, stores the level it brings and lays all levels out as
 * text. One index runs through the names, the stored levels and MoodIndexOf, so their order must
 * change together.
 */
#include "monitor/core/MoodStore.h"

#include <utility>

#include "monitor/core/SemData.h"

const std::array<const char*, kMoodCount> kMoodNames{
    "Joy",      "Anger",    "Sadness",   "Fear",      "Disgust",   "Surprise",
    "Appetite", "Exercise", "Affection", "Curiosity", "Awakening",
};

namespace {
constexpr std::uint32_t kFirstEmotionCode = 0x00020A01;  // JOY; the next nine follow in order
constexpr std::uint32_t kLastRunCode = 0x00020A0A;       // CURIOSITY
constexpr std::uint32_t kAwakeningCode = 0x00020B01;
}  // namespace

int MoodIndexOf(std::uint32_t eventCode) {
    // The ten codes of the run map by subtraction: 0x00020A07 gives 6, which is Appetite.
    if (eventCode >= kFirstEmotionCode && eventCode <= kLastRunCode) {
        return static_cast<int>(eventCode - kFirstEmotionCode);
    }
    // Awakening lies outside the run and takes the last index, 10.
    return eventCode == kAwakeningCode ? kMoodCount - 1 : -1;
}

bool StoreMood(std::array<std::int32_t, kMoodCount>& moods, const std::uint8_t* body) {
    const SemDataFields fields = ReadSemBody(body);
    const int index = MoodIndexOf(fields.eventCode);
    // Other events leave the moods as they were.
    if (index < 0) {
        return false;
    }
    // A lost record carries a level too, and it is stored like any other.
    moods[static_cast<std::size_t>(index)] = fields.level;
    return true;
}

const char* LevelName(std::int32_t level) {
    switch (level) {
        case 1:
            return "Very Low";
        case 2:
            return "Low";
        case 3:
            return "Med";
        case 4:
            return "High";
        case 5:
            return "Very High";
        default:
            return "?";
    }
}

std::vector<std::string> MoodLines(const std::array<std::int32_t, kMoodCount>& moods) {
    const auto column = [&moods](int mood) {
        const auto index = static_cast<std::size_t>(mood);
        return std::string(kMoodNames[index]) + '\t' + LevelName(moods[index]) + '\t';
    };
    std::vector<std::string> lines;
    for (int emotion = 0; emotion < kEmotionCount; ++emotion) {
        std::string line = column(emotion);
        // Emotion 0 is paired with 6, Joy with Appetite, and 4 with 10, Disgust with Awakening.
        // For 5 the sum is 11, past the end, so Surprise stands alone.
        const int instinct = kEmotionCount + emotion;
        if (instinct < kMoodCount) {
            line += column(instinct);
        }
        lines.push_back(std::move(line));
    }
    return lines;
}
