// Guards the monitor's second hello check: the order of its tests and the message of each.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "monitor/core/SoftwareCheck.h"

namespace {

// Builds hello replies with chosen version, stick type and signature bytes, and checks the verdict
// of JudgeRobotSoftware together with the text SoftwareVerdictMessage gives for it. Reply makes
// one with a matching signature, and WithSignatureByte then changes a single byte of it. As
// several things can be wrong in one reply, the table also fixes which test comes first.
HelloReply Reply(std::uint8_t major, std::uint8_t minor, std::uint8_t stickType,
                 std::uint8_t language = 0) {
    HelloReply reply{};
    // Copies the whole signature, including byte 7, which has to be zero for acceptance.
    std::memcpy(reply.signature, kServerSignature, sizeof reply.signature);
    reply.major = major;
    reply.minor = minor;
    reply.stickType = stickType;
    reply.language = language;
    return reply;
}

// Takes the reply by value, so it changes a copy and can wrap Reply inside the table.
HelloReply WithSignatureByte(HelloReply reply, int index, char value) {
    reply.signature[index] = static_cast<std::uint8_t>(value);
    return reply;
}

struct VerdictCase {
    const char* what;
    HelloReply reply;
    SoftwareVerdict verdict;
    const char* message;
};

// The signature is tested before the version, a scripting stick (type 0) before an old version,
// and an old version before an unknown stick: 2.51 on stick 5 is OldVersion. Major must be 2, so
// 1.99 is a mismatch and not an old version, and minor 52 is the lowest accepted. A null message
// goes with both acceptance and silent failure, so only the verdict tells them apart.
const VerdictCase kVerdictCases[] = {
    {"2.52 on a robot software stick", Reply(2, 52, 1), SoftwareVerdict::Accepted, nullptr},
    {"2.99 on stick 4", Reply(2, 99, 4, 9), SoftwareVerdict::Accepted, nullptr},
    {"2.51", Reply(2, 51, 1), SoftwareVerdict::OldVersion,
     "Old Orvane version detected\nPlease upgrade to Halcyra 2.52"},
    {"major 3", Reply(3, 52, 1), SoftwareVerdict::VersionMismatch,
     "Orvane and Korvalis versions mismatch"},
    {"major 1", Reply(1, 99, 1), SoftwareVerdict::VersionMismatch,
     "Orvane and Korvalis versions mismatch"},
    {"scripting stick", Reply(2, 52, 0), SoftwareVerdict::ScriptingStick,
     "Ferrovel stick detected\nPlease use Tessrel instead"},
    {"scripting stick is named before an old version", Reply(2, 40, 0),
     SoftwareVerdict::ScriptingStick, "Ferrovel stick detected\nPlease use Tessrel instead"},
    {"old version is named before an unknown stick", Reply(2, 51, 5), SoftwareVerdict::OldVersion,
     "Old Orvane version detected\nPlease upgrade to Halcyra 2.52"},
    {"stick 5", Reply(2, 52, 5), SoftwareVerdict::UnknownStick, "unknown stick type detected"},
    {"stick 255", Reply(2, 60, 255), SoftwareVerdict::UnknownStick, "unknown stick type detected"},
    {"byte 7 not zero", WithSignatureByte(Reply(2, 52, 1), 7, 'X'), SoftwareVerdict::SilentFailure,
     nullptr},
    {"byte 7 is checked before the version", WithSignatureByte(Reply(3, 52, 1), 7, 'X'),
     SoftwareVerdict::SilentFailure, nullptr},
    {"wrong letter", WithSignatureByte(Reply(2, 52, 1), 0, '#'), SoftwareVerdict::SilentFailure,
     nullptr},
    {"signature text cut short", WithSignatureByte(Reply(2, 52, 1), 3, '\0'),
     SoftwareVerdict::SilentFailure, nullptr},
    {"all zero", HelloReply{}, SoftwareVerdict::SilentFailure, nullptr},
};

TEST(JudgeRobotSoftware, FirstFailingTestDecidesTheVerdictAndMessage) {
    for (const VerdictCase& c : kVerdictCases) {
        const SoftwareVerdict verdict = JudgeRobotSoftware(c.reply);
        EXPECT_EQ(verdict, c.verdict) << c.what;
        const char* message = SoftwareVerdictMessage(verdict);
        if (c.message == nullptr) {
            EXPECT_EQ(message, nullptr) << c.what;
        } else {
            // Stops the test on null, before the text is compared.
            ASSERT_NE(message, nullptr) << c.what;
            EXPECT_STREQ(message, c.message) << c.what;
        }
    }
}

}  // namespace
