// Guards the lost-records line of the event log: first record, gaps, going backwards, wrapping.
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "monitor/core/SequenceCheck.h"

namespace {

// Feeds runs of record numbers to LostRecordsLine, which compares each with the last one, returns
// a line or nothing, and stores the new number in last, so state carries from record to record.
struct SequenceCase {
    const char* what;
    std::int32_t last;
    std::vector<std::int32_t> received;
    std::vector<std::optional<std::string>> lines;  // one per received record
};

// The count is received - last - 1 in wrapping 32-bit arithmetic: 9 after 6 gives 2, 0 after 120
// gives -121, and INT_MIN after INT_MAX gives 0, so no line. A last of -1 stands for no record
// yet, so 57 after it gives no line either.
const SequenceCase kSequenceCases[] = {
    {"first record after start shows no gap", -1, {57}, {std::nullopt}},
    {"a gap after two consecutive records",
     4,
     {5, 6, 9},
     {std::nullopt, std::nullopt, " { lost 2 SEMDATA records }"}},
    {"going backwards", 120, {0}, {" { lost -121 SEMDATA records }"}},
    {"the same number twice", 8, {8}, {" { lost -1 SEMDATA records }"}},
    {"counter wraps from the largest number", INT_MAX, {INT_MIN}, {std::nullopt}},
    {"gap across the wrap", INT_MAX, {INT_MIN + 3}, {" { lost 3 SEMDATA records }"}},
    {"largest backward jump wraps the count", INT_MIN, {INT_MAX}, {" { lost -2 SEMDATA records }"}},
    {"a record numbered -1 after a gap",
     5,
     {-1, 0},
     {" { lost -7 SEMDATA records }", std::nullopt}},
};

TEST(LostRecordsLine, GivesTheLineForEachGapAndFollowsEveryRecord) {
    for (const SequenceCase& c : kSequenceCases) {
        std::int32_t last = c.last;
        for (std::size_t i = 0; i < c.received.size(); ++i) {
            EXPECT_EQ(LostRecordsLine(last, c.received[i]), c.lines[i]) << c.what << " #" << i;
            EXPECT_EQ(last, c.received[i]) << c.what;
        }
    }
}

}  // namespace
