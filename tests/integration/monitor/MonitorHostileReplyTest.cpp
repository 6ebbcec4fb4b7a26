// Guards Korvalis against replies whose length lies outside the window of its command, is
// negative, or that are random bytes: ticks stay within the time-outs, nothing is shown, and
// the same link works again once the robot behaves.
#include <climits>

#include "link/Protocol.h"
#include "tests/integration/monitor/FaultCampaign.h"

namespace {

struct HostileCase {
    const char* name;
    std::uint8_t command;
    int codec;
    std::vector<std::int32_t> lengths;  // each sent as the length word, filler after it
};

void PrintTo(const HostileCase& c, std::ostream* out) {
    *out << c.name;
}

class MonitorHostileReply : public MonitorFaultTest,
                            public ::testing::WithParamInterface<HostileCase> {
protected:
    // Two ticks with the fault set, then the fault cleared and the link given up to five ticks
    // to come back clean. The longest faulty tick is returned.
    double TicksUnder(const CommandFault& fault) {
        m_sim->SetFault(GetParam().command, fault);
        double longest = 0.0;
        for (int tick = 0; tick < 2; ++tick) {
            View().OnTimer();
            longest = std::max(longest, View().Stats().lastTickMs);
        }
        m_sim->ClearFaults();
        PollFor(200);
        bool clean = false;
        for (int tick = 0; tick < 5 && !clean; ++tick) {
            clean = TickIsClean();
        }
        EXPECT_TRUE(clean) << "the link did not come back";
        EXPECT_TRUE(Messages().isEmpty()) << Messages().join('|').toStdString();
        EXPECT_TRUE(Doc().Session().IsOpen());
        return longest;
    }
};

}  // namespace

// A refused length costs no waiting, but its filler may still be on its way when the next
// exchange reads a length word, and a misread length inside a window waits out one time-out.
TEST_P(MonitorHostileReply, RefusedLengthsCostAtMostOneTimeout) {
    StartPolling(GetParam().codec);
    Doc().Session().Options().pollIntervalMs = 10000;  // the test runs the ticks itself
    Doc().UpdateAllViews(kHintConnectionChanged);
    double longest = 0.0;
    for (const std::int32_t length : GetParam().lengths) {
        SCOPED_TRACE(length);
        CommandFault fault;
        fault.length = length;
        const double tick = TicksUnder(fault);
        EXPECT_LT(tick, kReceiveTimeoutMs + kTickWorkMs);
        longest = std::max(longest, tick);
    }
    std::printf("bad lengths for %s: longest tick %.0f ms\n", GetParam().name, longest);
}

// Random bytes may put a length inside the window and then not deliver it: one time-out for
// the step that asked, and one more for the step that reads the rest as its length.
TEST_P(MonitorHostileReply, RandomBytesCostAtMostTwoTimeouts) {
    StartPolling(GetParam().codec);
    Doc().Session().Options().pollIntervalMs = 10000;
    Doc().UpdateAllViews(kHintConnectionChanged);
    double longest = 0.0;
    for (int round = 0; round < 3; ++round) {
        CommandFault fault;
        fault.randomBytes = true;
        const double tick = TicksUnder(fault);
        EXPECT_LT(tick, 2 * kReceiveTimeoutMs + kTickWorkMs);
        longest = std::max(longest, tick);
    }
    std::printf("random bytes for %s: longest tick %.0f ms\n", GetParam().name, longest);
}

INSTANTIATE_TEST_SUITE_P(
    EachCommand, MonitorHostileReply,
    ::testing::Values(
        HostileCase{"yuv",
                    Command::Yuv10,
                    0,
                    {1, kYuv10RecordBytes - 1, kYuv10RecordBytes + 1, 1 << 20, -1, -5, INT_MIN}},
        HostileCase{"jpeg", Command::Jpeg, 1, {1, 15, kJpegMaxBytes + 1, -1, INT_MIN}},
        HostileCase{
            "map", Command::ColorMap, 0, {kColorMapBytes - 1, kColorMapBytes + 1, -1, INT_MIN + 1}},
        // 45 and 4444: not whole records; 4444 is also past 100 of them.
        HostileCase{"events", Command::SemData, 0, {1, 43, 45, 4444, 44 * 101, -44, INT_MIN}},
        HostileCase{"dict", Command::VoiceDict, 0, {79, 81, -80, INT_MIN}},
        HostileCase{"audio", Command::AudioChunks, 0, {2055, 2057, 20561, 2056 * 11, -2056}}),
    [](const auto& test) { return std::string(test.param.name); });
