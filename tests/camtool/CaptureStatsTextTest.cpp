// Guards the statistics box text: frame and error lines, transfer-rate lines, frame rate.

#include <gtest/gtest.h>

#include "camtool/CaptureStatsText.h"

namespace {

// The expected text is compared in full, newlines included, so a row also pins which lines are
// absent.
struct StatsCase {
    const char* name;
    int frames;
    int errors;
    std::int64_t elapsedTicks;
    std::int64_t ticksPerSecond;
    // The four values are the overall ticks and bytes, then the peak ticks and bytes. {0, 5000,
    // kGiga / 2, 600'000} has no overall time and so gives a Peak line alone: 600'000 bytes in
    // half a second is 1'200'000 bytes a second, shown as 1200 KB/s and 9.600 Mbps. An empty {}
    // gives neither line.
    TransferCounters counters;
    const char* expected;
};

// Used as the clock frequency, so 2 * kGiga ticks are two seconds.
constexpr std::int64_t kGiga = 1'000'000'000;

// The frame rate needs more than ten frames, elapsed time and a clock frequency: 11 frames in 2 s
// give 5.50, ten frames give no line. Kilobytes are cut off while megabits are rounded: 1999 bytes
// in one second show as 1 KB/s, but their 15'992 bits as 0.016 Mbps.
const StatsCase kStatsCases[] = {
    {"NothingYet", 0, 0, 0, kGiga, {}, "captured 0 frames\n(0 errors)\n"},
    {"ErrorsWithoutFrames", 0, 37, 5 * kGiga, kGiga, {}, "captured 0 frames\n(37 errors)\n"},
    {"TenFramesShowNoRate", 10, 1, kGiga, kGiga, {}, "captured 10 frames\n(1 errors)\n"},
    {"EleventhFrameShowsTheRate",
     11,
     0,
     2 * kGiga,
     kGiga,
     {},
     "captured 11 frames\n(0 errors)\n\n5.50 frames per sec\n"},
    {"RateNeedsElapsedTime", 11, 0, 0, kGiga, {}, "captured 11 frames\n(0 errors)\n"},
    {"RateIsAnAverageWithTwoDecimals",
     100,
     2,
     30 * kGiga,
     kGiga,
     {},
     "captured 100 frames\n(2 errors)\n\n3.33 frames per sec\n"},
    {"OverallLine",
     3,
     0,
     kGiga,
     kGiga,
     {kGiga, 1'234'567, 0, 0},
     "captured 3 frames\n(0 errors)\n\nOverall: 1234 KB/s\n    (9.877 Mbps)"},
    {"PeakLineAlone",
     3,
     0,
     kGiga,
     kGiga,
     {0, 5000, kGiga / 2, 600'000},
     "captured 3 frames\n(0 errors)\n\nPeak: 1200 KB/s\n    (9.600 Mbps)"},
    {"RateTruncatedToWholeBytes",
     1,
     0,
     0,
     1,
     {3, 1000, 0, 0},
     "captured 1 frames\n(0 errors)\n\nOverall: 0 KB/s\n    (0.003 Mbps)"},
    {"KilobytesTruncated",
     1,
     0,
     0,
     1000,
     {1000, 1999, 0, 0},
     "captured 1 frames\n(0 errors)\n\nOverall: 1 KB/s\n    (0.016 Mbps)"},
    {"TransferLinesComeBeforeTheRate",
     20,
     4,
     4 * kGiga,
     kGiga,
     {2 * kGiga, 2'000'000, kGiga / 10, 150'000},
     "captured 20 frames\n(4 errors)\n\nOverall: 1000 KB/s\n    (8.000 Mbps)"
     "\nPeak: 1500 KB/s\n    (12.000 Mbps)\n5.00 frames per sec\n"},
    {"NegativeTicksShowNoTransferLine",
     2,
     0,
     0,
     kGiga,
     {-5, 100, -1, 100},
     "captured 2 frames\n(0 errors)\n"},
    {"RatesBeyondTwoGigabytesStayWhole",
     1,
     0,
     0,
     1,
     {1, 10'000'000'000'000, 0, 0},
     "captured 1 frames\n(0 errors)\n\nOverall: 10000000000 KB/s\n    (80000000.000 Mbps)"},
    {"NoClockFrequencyNoTimedLines",
     50,
     0,
     10,
     0,
     {10, 100, 10, 100},
     "captured 50 frames\n(0 errors)\n"},
};

class CaptureStatsTextCases : public testing::TestWithParam<StatsCase> {};

TEST_P(CaptureStatsTextCases, BuildsTheBoxText) {
    const StatsCase& c = GetParam();
    EXPECT_EQ(CaptureStatsText(c.frames, c.errors, c.elapsedTicks, c.ticksPerSecond, c.counters),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(CaptureStatsText, CaptureStatsTextCases, testing::ValuesIn(kStatsCases),
                         [](const testing::TestParamInfo<StatsCase>& param) {
                             // GoogleTest uses the row's name as the test's name, so it must be
                             // unique in the table and hold only letters, digits and underscores.
                             return std::string(param.param.name);
                         });

TEST(RecordingLine, GivesElapsedTimeAndTheFilesSize) {
    struct Case {
        std::int64_t elapsedTicks;
        std::int64_t ticksPerSecond;
        std::uint64_t fileBytes;
        const char* expected;
    };
    // Seconds are cut off and megabytes, of a million bytes each, are rounded to one decimal:
    // 59'999 ticks at 1000 a second stay 0:59, and 123'456'789 bytes become 123.5 MB. Hours appear
    // from 3600 seconds on. A negative time or a zero frequency reads as 0:00.
    for (const Case c : {
             Case{0, 1000, 0, "\n0:00 elapsed, 0.0 MB\n"},
             Case{59'999, 1000, 1'049'999, "\n0:59 elapsed, 1.0 MB\n"},
             Case{754'000, 1000, 123'456'789, "\n12:34 elapsed, 123.5 MB\n"},
             Case{3'600'000, 1000, 5'000'000'000, "\n1:00:00 elapsed, 5000.0 MB\n"},
             Case{-5, 1000, 0, "\n0:00 elapsed, 0.0 MB\n"},
             Case{5000, 0, 0, "\n0:00 elapsed, 0.0 MB\n"},
         }) {
        EXPECT_EQ(RecordingLine(c.elapsedTicks, c.ticksPerSecond, c.fileBytes), c.expected)
            << c.elapsedTicks;
    }
}

}  // namespace
