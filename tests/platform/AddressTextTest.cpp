// Guards the robot address as text: the profile's lenient reading, the command lines' strict
// one, and the dotted form written.
#include <gtest/gtest.h>

#include "platform/AddressText.h"

namespace {

TEST(AddressText, ParsesFourNumbersKeepingTheirLowEightBits) {
    struct Case {
        const char* text;
        bool parses;
        RobotAddress expected;
    };
    // Only the low byte of each number is kept: 300 - 256 = 44, and -1 becomes 255. A blank before
    // a number and text after the fourth are passed over, but a number missing between two dots
    // fails.
    const Case cases[] = {
        {"192.168.0.7", true, {192, 168, 0, 7}},
        {"192.168.0.300", true, {192, 168, 0, 44}},
        {" 10. 0.1.100xyz", true, {10, 0, 1, 100}},
        {"-1.0.0.1", true, {255, 0, 0, 1}},
        {"192.168.0", false, {}},
        {"", false, {}},
        {"a.b.c.d", false, {}},
        {"1..2.3", false, {}},
    };
    for (const Case& c : cases) {
        RobotAddress address{9, 9, 9, 9};
        EXPECT_EQ(ParseDottedAddress(c.text, address), c.parses) << c.text;
        const RobotAddress untouched{9, 9, 9, 9};
        EXPECT_EQ(address, c.parses ? c.expected : untouched) << c.text;
    }
}

// Korvalis, Lumivor and robotsim take only a plain dotted address on their command lines.
TEST(AddressText, StrictReadingTakesOnlyPlainDottedDecimal) {
    // A lone zero is valid while a leading zero is not. Signs, blanks on either side, a fifth
    // number and values above 255 are refused, not trimmed or wrapped.
    const struct {
        const char* text;
        bool valid;
        RobotAddress address;
    } cases[] = {
        {"10.0.1.100", true, {10, 0, 1, 100}},
        {"0.0.0.0", true, {0, 0, 0, 0}},
        {"255.255.255.255", true, {255, 255, 255, 255}},
        {"127.0.0", false, {}},
        {"1.2.3.4.5", false, {}},
        {"1.2.3.256", false, {}},
        {"300.0.1.1", false, {}},
        {"01.2.3.4", false, {}},
        {"-0.2.3.4", false, {}},
        {"+1.2.3.4", false, {}},
        {"1.2.3.4 ", false, {}},
        {" 1.2.3.4", false, {}},
        {"1.-2.3.4", false, {}},
        {"1..3.4", false, {}},
        {"1.2.3.", false, {}},
        {"foo", false, {}},
        {"", false, {}},
        {"1.2.3.4x", false, {}},
        {"1000.2.3.4", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        RobotAddress address{9, 9, 9, 9};
        EXPECT_EQ(ParseStrictDottedAddress(c.text, address), c.valid);
        EXPECT_EQ(address, c.valid ? c.address : (RobotAddress{9, 9, 9, 9}));
    }
}

TEST(AddressText, FormatsUnsignedDottedText) {
    EXPECT_EQ(FormatDottedAddress({10, 0, 1, 100}), "10.0.1.100");
    // 255 has to come out as such, not as the -1 a signed byte would print.
    EXPECT_EQ(FormatDottedAddress({255, 255, 0, 44}), "255.255.0.44");
}

}  // namespace
