#pragma once
// The robot's six emotions and five instincts: which event sets which level, and the six
// lines of the moods list.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int kMoodCount = 11;  // 0-5 emotions, 6-10 instincts
inline constexpr int kEmotionCount = 6;

// "Joy" ... "Surprise", "Appetite" ... "Awakening", indexed by mood.
extern const std::array<const char*, kMoodCount> kMoodNames;

// The mood an event code sets, or -1 when it sets none.
[[nodiscard]] int MoodIndexOf(std::uint32_t eventCode);

// Stores the body's level into its mood; true when the event was a mood event.
bool StoreMood(std::array<std::int32_t, kMoodCount>& moods,
               const std::uint8_t* body /* 40 bytes */);

// "Very Low", "Low", "Med", "High", "Very High" for 1 to 5; "?" for anything else.
[[nodiscard]] const char* LevelName(std::int32_t level);

// Six lines "%s\t%s\t" of an emotion, each of the first five followed by an instinct.
[[nodiscard]] std::vector<std::string> MoodLines(const std::array<std::int32_t, kMoodCount>& moods);
