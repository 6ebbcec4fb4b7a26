// Guards Korvalis against a robot that sends a reply's length word and then stalls, on each
// command of the tick in turn: ticks stay within the link's time-outs, no message box, and
// the poll resumes once the robot answers again.
#include <QListWidget>

#include "link/Protocol.h"
#include "tests/integration/monitor/FaultCampaign.h"

namespace {

struct StallCase {
    const char* name;
    std::uint8_t command;
    int codec;
};

constexpr int kStallMs = 3000;  // longer than any receive time-out, so every one runs out

void PrintTo(const StallCase& c, std::ostream* out) {
    *out << c.name;
}

class MonitorStall : public MonitorFaultTest, public ::testing::WithParamInterface<StallCase> {};

}  // namespace

// The stalled receive gives up within its time-out; the exchange after it may wait out what
// is left of the stall and then read the late bytes as a length, which a further exchange may
// wait on once more before the tick ends.
TEST_P(MonitorStall, TicksStayWithinTheTimeoutsAndThePollResumes) {
    const StallCase& c = GetParam();
    StartPolling(c.codec);
    PollFor(300);

    CommandFault stall;
    stall.stallAfterLength = true;
    stall.stallMs = kStallMs;
    m_sim->SetFault(c.command, stall);
    View().ResetTickStats();
    PollFor(7000);
    const TickStats faulty = View().Stats();
    RecordProperty("longest_tick_ms", static_cast<int>(faulty.longestTickMs));
    std::printf("stall on %s: %lld ticks, longest %.0f ms\n", c.name, faulty.ticks,
                faulty.longestTickMs);

    const double bound = kReceiveTimeoutMs + kStallMs + kReceiveTimeoutMs + kTickWorkMs;
    EXPECT_GE(faulty.ticks, 1);
    EXPECT_GE(faulty.failedSteps, 1);
    EXPECT_LT(faulty.longestTickMs, bound);
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join('|').toStdString();
    EXPECT_TRUE(View().IsPolling());
    EXPECT_TRUE(Doc().Session().IsOpen());

    // The robot answers again; its late bytes drain away and the same link works.
    m_sim->ClearFaults();
    PollFor(kStallMs + 500);
    View().ResetTickStats();
    PollFor(1000);
    EXPECT_EQ(View().Stats().failedSteps, 0);
    EXPECT_LT(View().Stats().longestTickMs, kAtOnceMs);

    ExpectConnectAndPollResume();
}

INSTANTIATE_TEST_SUITE_P(EachCommand, MonitorStall,
                         ::testing::Values(StallCase{"yuv", Command::Yuv10, 0},
                                           StallCase{"jpeg", Command::Jpeg, 1},
                                           StallCase{"map", Command::ColorMap, 0},
                                           StallCase{"events", Command::SemData, 0},
                                           StallCase{"dict", Command::VoiceDict, 0},
                                           StallCase{"audio", Command::AudioChunks, 0}),
                         [](const auto& test) { return std::string(test.param.name); });
