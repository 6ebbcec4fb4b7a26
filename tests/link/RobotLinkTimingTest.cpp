// Guards the link's time bounds: retry spacing, the 1 to 2 s time-out, failing at once on close.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "link/Protocol.h"
#include "link/RobotLink.h"
#include "robotsim/RobotSim.h"
#include "tests/link/LinkFixture.h"
#include "tests/link/LinkOperations.h"

using namespace linktest;

namespace {

// The stated receive time-out is 1 to 2 seconds; the margins allow for a busy machine.
constexpr double kTimeoutLowest = 0.9;   // seconds
constexpr double kTimeoutHighest = 2.5;  // seconds
// "At once": far below the time-out, whatever the load.
constexpr double kAtOnce = 0.5;  // seconds

// Longer than the link waits, so the link gives up before the simulator answers.
constexpr int kStallMs = 2700;

std::vector<ReceivedCommand> RequestsOfCommand(const RobotSim& sim, std::uint8_t command) {
    std::vector<ReceivedCommand> found;
    for (const ReceivedCommand& received : sim.Received()) {
        if (received.command == command) {
            found.push_back(received);
        }
    }
    return found;
}

}  // namespace

TEST(RobotLinkEmptyReplies, RetryingOperationsSendElevenRequestsTenMillisecondsApart) {
    for (const Operation* operation : kRetryingOperations) {
        SCOPED_TRACE(operation->name);
        ConnectedSim s;
        ASSERT_TRUE(s.ready);
        CommandFault alwaysEmpty;
        alwaysEmpty.zeroReplies = -1;
        s.sim.SetFault(operation->command, alwaysEmpty);
        GuardedBuffer buffer(operation->BufferBytes());

        const Stopwatch watch;
        EXPECT_EQ(operation->call(s.link, buffer.data()), -1);
        const double seconds = watch.Seconds();

        EXPECT_GE(seconds, 0.110);  // 11 pauses of 10 ms, the last after the 11th reply
        EXPECT_LT(seconds, 2.0);
        ASSERT_EQ(RequestsOf(s.sim, operation->command, kEmptyReplyTries), kEmptyReplyTries);
        const std::vector<ReceivedCommand> requests = RequestsOfCommand(s.sim, operation->command);
        for (std::size_t i = 1; i < requests.size(); ++i) {
            // Each request follows the previous reply and a 10 ms pause, so the gaps the
            // simulator sees can only be longer.
            EXPECT_GE(requests[i].at - requests[i - 1].at, std::chrono::milliseconds(10))
                << "between requests " << i << " and " << i + 1;
        }
        EXPECT_TRUE(buffer.Untouched());
        EXPECT_TRUE(s.link.IsOpen());
    }
}

TEST(RobotLinkEmptyReplies, RequestFixedWithAnyCommandGivesUpAfterElevenTries) {
    ConnectedSim s;
    ASSERT_TRUE(s.ready);
    CommandFault alwaysEmpty;
    alwaysEmpty.zeroReplies = -1;
    s.sim.SetFault(Command::VoiceDict, alwaysEmpty);
    std::uint8_t dictionary[kVoiceDictBytes];
    const Stopwatch watch;
    EXPECT_FALSE(s.link.RequestFixed(Command::VoiceDict, dictionary, kVoiceDictBytes));
    EXPECT_GE(watch.Seconds(), 0.110);
    EXPECT_EQ(RequestsOf(s.sim, Command::VoiceDict, kEmptyReplyTries), kEmptyReplyTries);
}

TEST(RobotLinkTimeout, StalledReplyFailsAfterOneToTwoSecondsAndItsLateBytesAreDiscarded) {
    ConnectedSim s;
    ASSERT_TRUE(s.ready);
    CommandFault stall;
    stall.stallAfterLength = true;
    stall.stallMs = kStallMs;
    s.sim.SetFault(Command::Jpeg, stall);
    GuardedBuffer buffer(kJpegMaxBytes);

    const Stopwatch watch;
    EXPECT_EQ(s.link.Request(Command::Jpeg, buffer.data(), kJpegMinBytes, kJpegMaxBytes), -1);
    const double seconds = watch.Seconds();
    EXPECT_GE(seconds, kTimeoutLowest);
    EXPECT_LE(seconds, kTimeoutHighest);
    EXPECT_TRUE(s.link.IsOpen());
    EXPECT_TRUE(buffer.GuardsIntact());

    // Let the stalled picture arrive late, then ask again: the answer must be the new reply,
    // not the tail of the old one.
    s.sim.ClearFaults();
    std::this_thread::sleep_for(std::chrono::duration<double>(kStallMs / 1000.0 - seconds) +
                                std::chrono::milliseconds(300));
    const std::vector<std::uint8_t> fresh = Pattern(500, 8);
    s.sim.QueuePayload(Command::Jpeg, fresh);
    EXPECT_EQ(s.link.GetJpeg(buffer.data()), 500);
    EXPECT_TRUE(buffer.StartsWith(fresh));
}

TEST(RobotLinkTimeout, SilentServerFailsAfterOneToTwoSeconds) {
    ConnectedSim s;
    ASSERT_TRUE(s.ready);
    CommandFault silent;
    silent.delayMs = kStallMs;
    s.sim.SetFault(Command::SemData, silent);
    GuardedBuffer buffer(kSemDataRecordBytes * kSemDataMaxRecords);

    const Stopwatch watch;
    EXPECT_EQ(s.link.RequestRecords(Command::SemData, buffer.data(), kSemDataRecordBytes,
                                    kSemDataMaxRecords),
              -1);
    EXPECT_GE(watch.Seconds(), kTimeoutLowest);
    EXPECT_LE(watch.Seconds(), kTimeoutHighest);
    EXPECT_TRUE(s.link.IsOpen());
    EXPECT_EQ(RequestsOf(s.sim, Command::SemData, 1), 1);
}

// A reply that keeps trickling in still fails: the time-out runs from the start of the call,
// not from the last byte that arrived.
TEST(RobotLinkTimeout, CountsFromTheStartOfTheCallNotFromTheLastByte) {
    SimOptions slow;
    slow.bytesPerSecond = 10000;  // a YUV10 record would take over 3 seconds
    ConnectedSim s(slow);
    ASSERT_TRUE(s.ready);
    GuardedBuffer buffer(kYuv10RecordBytes);

    const Stopwatch watch;
    EXPECT_FALSE(s.link.GetYuv(buffer.data()));
    EXPECT_GE(watch.Seconds(), kTimeoutLowest);
    EXPECT_LE(watch.Seconds(), kTimeoutHighest);
    EXPECT_EQ(RequestsOf(s.sim, Command::Yuv10, 1), 1);  // a failed exchange is not retried
    EXPECT_TRUE(buffer.GuardsIntact());
}

TEST(RobotLinkTimeout, SlowReplyWithinTheTimeoutArrivesWhole) {
    SimOptions slow;
    slow.bytesPerSecond = 10000;
    ConnectedSim s(slow);
    ASSERT_TRUE(s.ready);
    const std::vector<std::uint8_t> picture = Pattern(5000, 2);  // about half a second
    s.sim.QueuePayload(Command::Jpeg, picture);
    GuardedBuffer buffer(kJpegMaxBytes);

    EXPECT_EQ(s.link.GetJpeg(buffer.data()), 5000);
    EXPECT_TRUE(buffer.StartsWith(picture));
}

TEST(RobotLinkClosedStream, CloseMidReplyFailsAtOnce) {
    struct Case {
        const Operation* operation;
        int closeAtByte;  // reply bytes sent before the close, the length word included
    };
    const Case cases[] = {
        {&kYuv, 0},        {&kYuv, 2},  {&kYuv, 4},          {&kYuv, 1004},      {&kYuv, 31703},
        {&kVoiceDict, 40}, {&kJpeg, 3}, {&kRecords, 4 + 44}, {&kColorMap, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.operation->name) + " closed after " +
                     std::to_string(c.closeAtByte) + " bytes");
        ConnectedSim s;
        ASSERT_TRUE(s.ready);
        CommandFault close;
        close.closeAtByte = c.closeAtByte;
        if (c.operation == &kRecords) {
            close.length = 4400;  // more records than are sent before the close
        }
        s.sim.SetFault(c.operation->command, close);
        GuardedBuffer buffer(c.operation->BufferBytes());

        const Stopwatch watch;
        EXPECT_EQ(c.operation->call(s.link, buffer.data()), -1);
        EXPECT_LT(watch.Seconds(), kAtOnce);
        EXPECT_EQ(RequestsOf(s.sim, c.operation->command, 1), 1);
        EXPECT_TRUE(buffer.GuardsIntact());
        EXPECT_TRUE(s.link.IsOpen());  // the caller decides to close
    }
}

TEST(RobotLinkOpen, FailsWithinTheTimeoutWhenTheHelloNeverComes) {
    const RunningSim robot = StartSimOnUniqueAddress();
    ASSERT_TRUE(robot.Started());
    CommandFault silent;
    silent.delayMs = kStallMs;
    robot.sim->SetFault(Command::Hello, silent);
    RobotLink link;

    const Stopwatch watch;
    EXPECT_FALSE(link.Open(robot.address.data()));
    EXPECT_GE(watch.Seconds(), kTimeoutLowest);
    EXPECT_LE(watch.Seconds(), kTimeoutHighest);
    EXPECT_FALSE(link.IsOpen());
}

TEST(RobotLinkOpen, FailsAtOnceWhenTheServerClosesDuringTheHello) {
    const RunningSim robot = StartSimOnUniqueAddress();
    ASSERT_TRUE(robot.Started());
    CommandFault close;
    close.closeAtByte = 6;
    robot.sim->SetFault(Command::Hello, close);
    RobotLink link;

    const Stopwatch watch;
    EXPECT_FALSE(link.Open(robot.address.data()));
    EXPECT_LT(watch.Seconds(), kAtOnce);
    EXPECT_FALSE(link.IsOpen());
}
