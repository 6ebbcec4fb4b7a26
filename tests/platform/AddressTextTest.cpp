// Guards reading and writing the saved robot address text.
#include <gtest/gtest.h>

#include "platform/AddressText.h"

namespace {

TEST(AddressText, ParsesFourNumbersKeepingTheirLowEightBits) {
    struct Case {
        const char* text;
        bool parses;
        RobotAddress expected;
    };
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

TEST(AddressText, FormatsUnsignedDottedText) {
    EXPECT_EQ(FormatDottedAddress({10, 0, 1, 100}), "10.0.1.100");
    EXPECT_EQ(FormatDottedAddress({255, 255, 0, 44}), "255.255.0.44");
}

}  // namespace
