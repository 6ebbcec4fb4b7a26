// Guards the rules that judge the hello reply: signature, link check, version, stick codes.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "link/HelloReply.h"

namespace {

HelloReply MakeReply(std::uint8_t major, std::uint8_t minor, std::uint8_t stickType = 1,
                     std::uint8_t language = 0) {
    HelloReply reply{};
    std::memcpy(reply.signature, kServerSignature, sizeof reply.signature);
    reply.major = major;
    reply.minor = minor;
    reply.stickType = stickType;
    reply.language = language;
    return reply;
}

}  // namespace

TEST(HelloReplySignature, AllEightBytesMustMatchIncludingTheZero) {
    EXPECT_TRUE(SignatureMatches(MakeReply(2, 52)));
    for (std::size_t i = 0; i < 8; ++i) {
        HelloReply reply = MakeReply(2, 52);
        // Flipping one bit changes the byte whatever its value, and a fresh reply each time keeps
        // the other seven right.
        reply.signature[i] ^= 0x01;
        EXPECT_FALSE(SignatureMatches(reply)) << "signature byte " << i;
    }
}

TEST(HelloReplyLinkCheck, AcceptsMajorTwoWithMinorFiftyOneOrMore) {
    struct Case {
        std::uint8_t major;
        std::uint8_t minor;
        bool passes;
    };
    // The major must equal 2 and the minor is a lower bound, so the combined number is no
    // substitute: 3.0 counts as 300, above 251, and still fails. Minor 255 would turn into -1 and
    // fail if it were read as signed.
    const Case cases[] = {
        {2, 51, true},  {2, 52, true}, {2, 99, true},     {2, 255, true},
        {2, 50, false}, {2, 0, false}, {3, 0, false},     {3, 52, false},
        {1, 99, false}, {0, 0, false}, {255, 255, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PassesLinkHelloCheck(MakeReply(c.major, c.minor)), c.passes)
            << "version " << int{c.major} << "." << int{c.minor};
    }
}

// Signature and version are good in both replies, so a failure here could come only from the last
// two fields.
TEST(HelloReplyLinkCheck, IgnoresStickTypeAndLanguage) {
    EXPECT_TRUE(PassesLinkHelloCheck(MakeReply(2, 52, 0, 0)));
    EXPECT_TRUE(PassesLinkHelloCheck(MakeReply(2, 52, 200, 77)));
}

TEST(HelloReplyLinkCheck, FailsOnAWrongSignatureWhateverTheVersion) {
    HelloReply reply = MakeReply(2, 52);
    reply.signature[7] = 'X';  // the terminating zero is part of the signature
    EXPECT_FALSE(PassesLinkHelloCheck(reply));
}

TEST(HelloReplyVersion, IsMajorTimesHundredPlusMinorReadUnsigned) {
    EXPECT_EQ(VersionNumber(MakeReply(2, 52)), 252);
    EXPECT_EQ(VersionNumber(MakeReply(2, 99)), 299);
    EXPECT_EQ(VersionNumber(MakeReply(3, 0)), 300);
    // The minor is not limited to two digits: 2 * 100 + 200 = 400, the number 4.0 would give too,
    // so a number does not lead back to one version.
    EXPECT_EQ(VersionNumber(MakeReply(2, 200)), 400);
    EXPECT_EQ(VersionNumber(MakeReply(255, 255)), 25755);
}

TEST(HelloReplyLanguage, MapsEachCodeToItsLetter) {
    const char expected[] = {'E', 'E', 'J', 'E', 'G', 'F'};
    for (std::uint8_t code = 0; code < 6; ++code) {
        EXPECT_EQ(LanguageLetter(code), expected[code]) << "code " << int{code};
    }
    // 127 and 128 lie on either side of the signed 8-bit limit, so a code taken as a negative
    // index would show here.
    for (const int code : {6, 9, 127, 128, 255}) {
        EXPECT_EQ(LanguageLetter(static_cast<std::uint8_t>(code)), '?') << "code " << code;
    }
}

TEST(HelloReplyStickCode, FormatsStickTypeWithLanguageLetter) {
    struct Case {
        std::uint8_t stickType;
        std::uint8_t language;
        const char* code;
    };
    const Case cases[] = {
        {1, 0, "210AW01E"}, {1, 4, "210AW01G"}, {2, 2, "220AW01J"}, {2, 9, "220AW01?"},
        {3, 5, "220AW02F"}, {3, 1, "220AW02E"}, {4, 3, "210AW06E"}, {4, 255, "210AW06?"},
    };
    // A known stick type with an unknown language still yields a code: type 2 with language 9
    // takes "220AW01%c" and gets '?' in place of the letter.
    for (const Case& c : cases) {
        EXPECT_EQ(StickCode(c.stickType, c.language), c.code)
            << "stick " << int{c.stickType} << " language " << int{c.language};
    }
}

TEST(HelloReplyStickCode, UnknownStickTypesHaveNoCode) {
    // 0 and 5 are the neighbours of the valid range 1 to 4. StickCode has to turn the null format
    // into an empty string instead of formatting with it.
    for (const int type : {0, 5, 6, 255}) {
        const auto stickType = static_cast<std::uint8_t>(type);
        EXPECT_EQ(StickCodeFormat(stickType), nullptr) << "stick " << type;
        EXPECT_EQ(StickCode(stickType, 0), "") << "stick " << type;
    }
}

TEST(HelloReplyStickCode, FormatsKeepThePrintfPlaceholder) {
    EXPECT_STREQ(StickCodeFormat(1), "210AW01%c");
    EXPECT_STREQ(StickCodeFormat(2), "220AW01%c");
    EXPECT_STREQ(StickCodeFormat(3), "220AW02%c");
    EXPECT_STREQ(StickCodeFormat(4), "210AW06%c");
}

// The signature fills bytes 0 to 7 and the other fields follow one byte apart, so reordering them
// or padding between them would break an offset.
TEST(HelloReplyLayout, FieldsSitAtTheirWireOffsets) {
    EXPECT_EQ(offsetof(HelloReply, signature), 0u);
    EXPECT_EQ(offsetof(HelloReply, major), 8u);
    EXPECT_EQ(offsetof(HelloReply, minor), 9u);
    EXPECT_EQ(offsetof(HelloReply, stickType), 10u);
    EXPECT_EQ(offsetof(HelloReply, language), 11u);
}
