// Guards the mood levels: which events set which mood, and the six lines of the moods list.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "monitor/core/MoodStore.h"
#include "tests/monitorcore/SemBody.h"

namespace {

using Moods = std::array<std::int32_t, kMoodCount>;

TEST(MoodLines, BeforeAnyMoodEventEveryLevelIsUnknown) {
    const std::vector<std::string> expected = {
        "Joy\t?\tAppetite\t?\t",   "Anger\t?\tExercise\t?\t",    "Sadness\t?\tAffection\t?\t",
        "Fear\t?\tCuriosity\t?\t", "Disgust\t?\tAwakening\t?\t", "Surprise\t?\t",
    };
    // Moods{} sets every level to 0, and 0 has no name, so no separate flag is needed for a mood
    // not heard of yet.
    EXPECT_EQ(MoodLines(Moods{}), expected);
}

TEST(StoreMood, JoyAndAwakeningLevelsShowInTheirLines) {
    Moods moods{};
    const SemBody joy = MakeSemBody({.code = 0x00020A01, .level = 4});
    ASSERT_TRUE(StoreMood(moods, joy.data()));
    EXPECT_EQ(MoodLines(moods)[0], "Joy\tHigh\tAppetite\t?\t");

    const SemBody awakening = MakeSemBody({.code = 0x00020B01, .level = 3});
    ASSERT_TRUE(StoreMood(moods, awakening.data()));
    EXPECT_EQ(MoodLines(moods)[4], "Disgust\t?\tAwakening\tMed\t");
    // The second event must leave the joy level stored by the first one in place.
    EXPECT_EQ(MoodLines(moods)[0], "Joy\tHigh\tAppetite\t?\t");
}

TEST(StoreMood, EachMoodCodeSetsItsOwnElementOnly) {
    // The position in this table is the expected index: codes ending in 0A01 to 0A0A give 0 to 9,
    // and 0x00020B01 gives 10.
    const std::uint32_t codes[kMoodCount] = {0x00020A01, 0x00020A02, 0x00020A03, 0x00020A04,
                                             0x00020A05, 0x00020A06, 0x00020A07, 0x00020A08,
                                             0x00020A09, 0x00020A0A, 0x00020B01};
    for (int mood = 0; mood < kMoodCount; ++mood) {
        Moods moods{};
        const SemBody body = MakeSemBody({.code = codes[mood], .level = 5});
        EXPECT_EQ(MoodIndexOf(codes[mood]), mood);
        ASSERT_TRUE(StoreMood(moods, body.data()));
        Moods expected{};
        expected[static_cast<std::size_t>(mood)] = 5;
        // Comparing the whole array, zeroed anew for each code, also catches a write to a
        // neighbouring element.
        EXPECT_EQ(moods, expected) << "mood " << mood;
    }
}

TEST(StoreMood, OtherEventsChangeNothing) {
    // Near misses: the codes just outside both mood ranges, and 0x00060A01, which matches joy in
    // its low 16 bits only, so the whole code has to be compared.
    for (const std::uint32_t code :
         {0x00020A00U, 0x00020A0BU, 0x00020B00U, 0x00020B02U, 0x00060A01U, 0x00020101U, 0U}) {
        Moods moods{};
        // Filled with 2, neither 0 nor the event's level 5, so both a stray store and a stray
        // clearing would show.
        moods.fill(2);
        const SemBody body = MakeSemBody({.code = code, .level = 5});
        EXPECT_EQ(MoodIndexOf(code), -1) << code;
        EXPECT_FALSE(StoreMood(moods, body.data())) << code;
        Moods unchanged{};
        unchanged.fill(2);
        EXPECT_EQ(moods, unchanged) << code;
    }
}

TEST(StoreMood, LostRecordsAndLevelZeroAreStoredToo) {
    Moods moods{};
    moods[3] = 4;
    // The status plays no part in storing: level 1 replaces the 4 although the record is marked
    // lost.
    const SemBody lost = MakeSemBody({.code = 0x00020A04, .level = 1, .status = 2});
    ASSERT_TRUE(StoreMood(moods, lost.data()));
    EXPECT_EQ(moods[3], 1);
    const SemBody zero = MakeSemBody({.code = 0x00020A04, .level = 0});
    ASSERT_TRUE(StoreMood(moods, zero.data()));
    // Level 0 is a value like the others and overwrites the 1, which makes the mood unknown again.
    EXPECT_EQ(moods[3], 0);
}

TEST(StoreMood, LevelIsReadUnsigned) {
    Moods moods{};
    const SemBody body = MakeSemBody({.code = 0x00020A06, .level = 0xFFFF});
    ASSERT_TRUE(StoreMood(moods, body.data()));
    // Read as signed 16 bits, 0xFFFF would become -1. Both values show as "?", so only the stored
    // number tells them apart.
    EXPECT_EQ(moods[5], 65535);
    EXPECT_EQ(MoodLines(moods)[5], "Surprise\t?\t");
}

TEST(LevelName, NamesOneToFiveAndAnythingElseIsUnknown) {
    const std::pair<std::int32_t, const char*> cases[] = {
        {1, "Very Low"}, {2, "Low"}, {3, "Med"}, {4, "High"}, {5, "Very High"},
        {0, "?"},        {6, "?"},   {7, "?"},   {-1, "?"},   {65535, "?"},
    };
    // Both ends need a bound, as stored levels can reach 65535 and negative values must give "?"
    // too.
    for (const auto& [level, name] : cases) {
        EXPECT_STREQ(LevelName(level), name) << level;
    }
}

}  // namespace
