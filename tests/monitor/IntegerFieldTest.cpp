// Guards the reading of whole numbers typed into the connection dialog's fields.
#include <gtest/gtest.h>

#include "monitor/ui/IntegerField.h"

TEST(IntegerField, AcceptsOnlyASignedWholeNumberWithBlanksAround) {
    // One sign is allowed, directly before the digits, so "+-3" fails. 99999999999 is all digits
    // but beyond the 2147483647 that a 32-bit int holds, and gives no value rather than a cut-off
    // one.
    const struct {
        const char* text;
        std::optional<int> value;
    } cases[] = {
        {"0", 0},
        {"255", 255},
        {" 42 ", 42},
        {"+7", 7},
        {"-1", -1},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"12a", std::nullopt},
        {"a12", std::nullopt},
        {"1 2", std::nullopt},
        {"+-3", std::nullopt},
        {"99999999999", std::nullopt},
        {"1.5", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseIntegerField(c.text), c.value) << '"' << c.text << '"';
    }
}
