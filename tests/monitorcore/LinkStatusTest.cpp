// Guards the status bar's logic: rates over the last seconds, the age of the last good reply,
// when a connection counts as lost, the reconnection back-off and the failure texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "monitor/core/ConnectFailure.h"
#include "monitor/core/LinkFigures.h"
#include "monitor/core/LinkHealth.h"
#include "monitor/core/ReconnectSchedule.h"
#include "monitor/core/SequenceCheck.h"
#include "monitor/core/StatusText.h"

namespace {

// The closing true marks the tick as having had a good reply, so each tick built here also renews
// the reply age; a default TickTraffic does not.
TickTraffic Traffic(int pictures, std::uint64_t bytes, int records, long long lost = 0) {
    return {pictures, bytes, records, lost, true};
}

}  // namespace

TEST(LinkFigures, RatesCoverTheLastFiveSecondsOrTheTimeSinceConnecting) {
    LinkFigures figures;
    figures.Restart(100.0);
    // One picture, 10 KiB and 4 records every 0.5 s for 8 s.
    for (int i = 1; i <= 16; ++i) {
        figures.AddTick(100.0 + 0.5 * i, Traffic(1, 10 * 1024, 4));
    }
    const LinkRates steady = figures.RatesAt(108.0);
    // The tick at exactly 103.0 lies on the open edge and is left out, so 10 pictures over 5 s
    // give 2.0; counting it would give 2.2.
    EXPECT_DOUBLE_EQ(steady.picturesPerSecond, 2.0);  // 10 ticks inside (103, 108]
    // Ten ticks of 10 * 1024 bytes over 5 s: a kilobyte is 1024 bytes here, as 1000 would give
    // 20.48.
    EXPECT_DOUBLE_EQ(steady.kilobytesPerSecond, 20.0);
    EXPECT_DOUBLE_EQ(steady.recordsPerSecond, 8.0);

    // Nothing new: the window empties as time goes on.
    EXPECT_DOUBLE_EQ(figures.RatesAt(110.5).picturesPerSecond, 1.0);
    // The window is now (108, 113], so even the last tick, at exactly 108.0, has dropped out. At
    // 110.5 the five ticks from 106.0 to 108.0 were still inside.
    EXPECT_DOUBLE_EQ(figures.RatesAt(113.0).picturesPerSecond, 0.0);

    // Two seconds after a new connection the rate is over those two seconds, not five.
    figures.Restart(200.0);
    figures.AddTick(201.0, Traffic(3, 0, 0));
    figures.AddTick(202.0, Traffic(3, 0, 0));
    // Six pictures over 2 s; dividing by the full window would show a misleading 1.2 just after
    // connecting.
    EXPECT_DOUBLE_EQ(figures.RatesAt(202.0).picturesPerSecond, 3.0);
    // ... and never over less than a second.
    figures.Restart(300.0);
    figures.AddTick(300.2, Traffic(1, 0, 0));
    // Dividing by the real 0.2 s would make a single picture look like 5 per second, so the
    // divisor stops at 1 s.
    EXPECT_DOUBLE_EQ(figures.RatesAt(300.2).picturesPerSecond, 1.0);
}

TEST(LinkFigures, TotalsAndLostRecordsOutliveReconnectionsAndTheWindow) {
    LinkFigures figures;
    figures.Restart(0.0);
    figures.AddTick(1.0, Traffic(1, 100, 5, 2));
    // A restart begins a new rate period and reply age but must leave the totals alone. By 51.0
    // the first tick is also outside the window, so the sums below cannot come from the ticks
    // still in it.
    figures.Restart(50.0);
    figures.AddTick(51.0, Traffic(1, 200, 3, 1));
    EXPECT_EQ(figures.Totals().pictures, 2);
    EXPECT_EQ(figures.Totals().bytes, 300u);
    EXPECT_EQ(figures.Totals().records, 8);
    EXPECT_EQ(figures.Totals().lostRecords, 3);
}

TEST(LinkFigures, ReplyAgeCountsFromTheLastGoodReplyOrTheHello) {
    LinkFigures figures;
    // Before the first Restart there is no moment to count from, so the age is empty rather than
    // zero or a huge number.
    EXPECT_FALSE(figures.ReplyAgeAt(5.0).has_value());
    figures.Restart(10.0);
    EXPECT_DOUBLE_EQ(*figures.ReplyAgeAt(12.5), 2.5);
    // Four bytes without a picture or a record still count as a good reply: the age depends on the
    // reply flag, not on what arrived.
    figures.AddTick(13.0, Traffic(0, 4, 0));
    TickTraffic failed;
    figures.AddTick(14.0, failed);  // every step failed: no good reply
    // Counted from 13.0, the last good tick; had the failed tick at 14.0 renewed the age, this
    // would be 2.0.
    EXPECT_DOUBLE_EQ(*figures.ReplyAgeAt(16.0), 3.0);
}

TEST(LinkHealth, ThreeFailedTicksInARowOrAClosedStreamLoseTheConnection) {
    struct Tick {
        bool everyStepFailed;
        bool peerClosed;
    };
    const struct {
        const char* what;
        std::vector<Tick> ticks;
        LinkState state;
    } cases[] = {
        {"two failed ticks", {{true, false}, {true, false}}, LinkState::Connected},
        {"three failed ticks",
         {{true, false}, {true, false}, {true, false}},
         LinkState::ConnectionLost},
        {"a good tick between failures",
         {{true, false}, {true, false}, {false, false}, {true, false}, {true, false}},
         LinkState::Connected},
        {"a closed stream", {{true, true}}, LinkState::ConnectionLost},
        {"a good reply after the loss",
         {{true, false}, {true, false}, {true, false}, {true, false}, {false, false}},
         LinkState::Connected},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh object for each case, so failures counted in one case cannot help to lose the
        // connection in the next.
        LinkHealth health;
        // Needed before the first tick, because ticks are ignored while the state is Disconnected.
        health.SetConnected();
        for (const Tick& tick : c.ticks) {
            (void)health.AddTick(tick.everyStepFailed, tick.peerClosed);
        }
        // Only the state after the last tick is judged. In the mixed case four ticks fail, but the
        // good one in the middle restarts the count, so no run reaches three.
        EXPECT_EQ(health.State(), c.state);
    }
}

TEST(LinkHealth, TicksChangeNothingWhileDisconnectedAndReportOnlyChanges) {
    LinkHealth health;
    // Even a closed stream is ignored here: there is no connection to lose, and the state must not
    // turn into ConnectionLost.
    EXPECT_FALSE(health.AddTick(true, true));
    EXPECT_EQ(health.State(), LinkState::Disconnected);
    health.SetConnected();
    EXPECT_FALSE(health.AddTick(true, false));
    EXPECT_FALSE(health.AddTick(true, false));
    // The return value says whether this tick changed the state, so it is true on the third
    // failure only, and again when one good tick ends the loss.
    EXPECT_TRUE(health.AddTick(true, false));
    EXPECT_FALSE(health.AddTick(true, false));  // still lost
    EXPECT_TRUE(health.AddTick(false, false));
    EXPECT_STREQ(LinkStateText(health.State()), "connected");
}

TEST(ReconnectSchedule, WaitsTwoFourEightSixteenThenThirtySecondsForEver) {
    ReconnectSchedule schedule;
    std::vector<int> delays;
    for (int i = 0; i < 8; ++i) {
        // Each call both returns the next delay and counts an attempt, which is why Attempts() is
        // 8 after the loop.
        delays.push_back(schedule.NextDelayMs());
    }
    // The fifth doubling would give 32000, so the 30000 limit takes over from there.
    EXPECT_EQ(delays, (std::vector<int>{2000, 4000, 8000, 16000, 30000, 30000, 30000, 30000}));
    EXPECT_EQ(schedule.Attempts(), 8);
    // The limit must hold for any attempt number: doubling 2000 without a stop passes the range of
    // a 32-bit int after 21 steps.
    EXPECT_EQ(ReconnectSchedule::DelayMsBefore(1000000), 30000);
    schedule.Reset();
    EXPECT_EQ(schedule.NextDelayMs(), 2000);
}

TEST(ConnectFailure, EachFailureIsExplainedInPlainWords) {
    // One hello serves every case; the version and stick texts take their numbers from it, 2.51
    // and 7.
    HelloReply hello{};
    // The signature is the right one, yet the wrong signature cases still expect their text: the
    // wording follows the failure passed in, without judging the hello again.
    std::memcpy(hello.signature, kServerSignature, sizeof hello.signature);
    hello.major = 2;
    hello.minor = 51;
    hello.stickType = 7;
    const struct {
        // Made by one of three conversions, depending on whether opening, the second hello or the
        // software verdict failed.
        ConnectFailure failure;
        const char* text;
    } cases[] = {
        {ConnectFailureOfOpen(LinkFailure::Refused),
         "nothing is listening there (connection refused)"},
        {ConnectFailureOfOpen(LinkFailure::ConnectTimedOut),
         "no answer to the connection request within 21 s"},
        {ConnectFailureOfOpen(LinkFailure::TimedOut),
         "connected, but no reply to the hello within the receive time-out"},
        {ConnectFailureOfOpen(LinkFailure::Closed), "the connection was closed during the hello"},
        {ConnectFailureOfOpen(LinkFailure::WrongSignature),
         "the server there is not the robot's (wrong signature)"},
        {ConnectFailureOfOpen(LinkFailure::WrongVersion),
         "robot software version 2.51 is not supported"},
        {ConnectFailureOfSecondHello(LinkFailure::SendFailed),
         "connected, but the hello request could not be sent"},
        {ConnectFailureOfVerdict(SoftwareVerdict::OldVersion),
         "robot software version 2.51 is too old (2.52 or later needed)"},
        {ConnectFailureOfVerdict(SoftwareVerdict::ScriptingStick),
         "the robot runs a scripting stick (stick type 0)"},
        {ConnectFailureOfVerdict(SoftwareVerdict::UnknownStick), "unknown stick type 7"},
        {ConnectFailureOfVerdict(SoftwareVerdict::SilentFailure),
         "the server there is not the robot's (wrong signature)"},
        {ConnectFailureOfVerdict(SoftwareVerdict::Accepted), ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ConnectFailureText(c.failure, hello), c.text);
    }
    // The same LinkFailure reads differently once connected: here a time-out concerns an ordinary
    // exchange, so the text does not mention the hello.
    EXPECT_EQ(ExchangeFailureText(LinkFailure::TimedOut), "no reply within the receive time-out");
    EXPECT_EQ(ExchangeFailureText(LinkFailure::Closed), "the robot closed the connection");
}

TEST(StatusText, FieldsReadAsShortPhrases) {
    EXPECT_EQ(AddressPortText({10, 0, 1, 100}), "10.0.1.100:21001");
    // 310.25 is exact in binary, a true tie at one decimal, and the expected text takes the even
    // digit, 310.2.
    EXPECT_EQ(TransferText({12.46, 310.25, 8.0}), "12.5 pictures/s  310.2 KB/s");
    EXPECT_EQ(RecordsText({0.0, 0.0, 8.0}, 3), "8.0 records/s  3 lost");
    EXPECT_EQ(ReplyAgeText(std::nullopt), "no reply yet");
    EXPECT_EQ(ReplyAgeText(0.24), "last reply 0.2 s ago");
    // Whole seconds are cut off, not rounded, so 42.9 stays 42; likewise 185 s is 3 full minutes
    // below.
    EXPECT_EQ(ReplyAgeText(42.9), "last reply 42 s ago");
    EXPECT_EQ(ReplyAgeText(185.0), "last reply 3 min ago");
}

TEST(ForwardGap, CountsOnlyNumbersSkippedAhead) {
    // -1 stands for no record yet; taken as an ordinary number it would report 57 lost.
    EXPECT_EQ(ForwardGap(-1, 57), 0);  // the first record
    EXPECT_EQ(ForwardGap(4, 5), 0);
    // Numbers 7 and 8 are missing: the gap is the difference less one.
    EXPECT_EQ(ForwardGap(6, 9), 2);
    EXPECT_EQ(ForwardGap(120, 0), 0);  // backwards: a restarted robot, nothing lost
    // After 2147483647 comes -2147483648, the one number skipped. The distance has to be taken
    // modulo 2^32, since plain signed subtraction would overflow.
    EXPECT_EQ(ForwardGap(2147483647, -2147483647), 1);  // across the wrap
}
