// Guards the simulator's injected faults: each kind is observable by a real RobotLink client.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "link/Protocol.h"
#include "link/RobotLink.h"
#include "robotsim/RobotSim.h"
#include "tests/support/TestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

// Taken on the steady clock, so a change of the wall time during a test cannot upset the bounds
// checked on it.
double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Counts what reached the simulator, not what the test asked for, so the retries that one GetYuv
// or GetColorMaps makes by itself are counted too.
int CountReceived(const RobotSim& sim, std::uint8_t command) {
    int count = 0;
    for (const auto& request : sim.Received()) {
        count += request.command == command ? 1 : 0;
    }
    return count;
}

// A simulator with this fault and a client connected to it.
struct FaultedLink {
    RunningSim running;
    RobotLink link;
    std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(32768);

    // The fault goes into the options before the simulator starts, so it already holds for the
    // first request. connected stays false when either the start or the connection fails, which is
    // why the tests assert it first. The link is declared after the simulator and is therefore
    // destroyed before it.
    explicit FaultedLink(std::uint8_t command, const CommandFault& fault, SimOptions options = {}) {
        options.faults[command] = fault;
        running = StartSimOnEphemeralPort(options);
        if (running.Started()) {
            connected = link.Connect(running.address.data(), running.port);
        }
    }
    bool connected = false;
};

}  // namespace

TEST(RobotSimFault, ZeroRepliesCountDownThenTheSceneAnswers) {
    CommandFault fault;
    fault.zeroReplies = 3;
    FaultedLink f(Command::Yuv10, fault);
    ASSERT_TRUE(f.connected);
    EXPECT_TRUE(f.link.GetYuv(f.buffer.data()));
    // Three empty replies and the one that carries the picture make four requests for a single
    // GetYuv call.
    EXPECT_EQ(CountReceived(*f.running.sim, Command::Yuv10), 4);
}

TEST(RobotSimFault, ZeroRepliesAlwaysExhaustTheRetries) {
    CommandFault fault;
    // A negative count never runs down, so the client gives up after its own limit of tries, and
    // that limit is the count expected below.
    fault.zeroReplies = -1;
    FaultedLink f(Command::ColorMap, fault);
    ASSERT_TRUE(f.connected);
    EXPECT_FALSE(f.link.GetColorMaps(f.buffer.data()));
    EXPECT_EQ(CountReceived(*f.running.sim, Command::ColorMap), kEmptyReplyTries);
    // Other commands are not touched.
    EXPECT_TRUE(f.link.GetYuv(f.buffer.data()));
}

TEST(RobotSimFault, LengthOverrideSendsThatWordAndThatManyBytes) {
    struct Case {
        std::uint8_t command;
        std::int32_t length;
        int minLength, maxLength, expected;
    };
    // The bounds are inclusive: with a window of 16 to 32000, 15 and 32001 are refused with -1
    // while 16 is accepted. An accepted request returns the length itself.
    const Case cases[] = {
        {Command::Jpeg, 32001, 16, 32000, -1},  // outside the window
        {Command::Jpeg, 15, 16, 32000, -1},    {Command::Jpeg, 16, 16, 32000, 16},
        {Command::SemData, -5, 1, 4400, -1},  // a negative word
        {Command::SemData, 90, 1, 4400, 90},  // filler bytes follow
    };
    for (const Case& c : cases) {
        CommandFault fault;
        fault.length = c.length;
        // A fresh simulator and link for each case, so bytes left over from a refused reply cannot
        // reach the next one.
        FaultedLink f(c.command, fault);
        ASSERT_TRUE(f.connected);
        EXPECT_EQ(f.link.Request(c.command, f.buffer.data(), c.minLength, c.maxLength), c.expected)
            << "command " << int{c.command} << " length " << c.length;
    }
}

TEST(RobotSimFault, LengthOverrideCutsTheHello) {
    CommandFault fault;
    fault.length = 5;
    FaultedLink f(Command::Hello, fault);
    // The connection has to succeed with the hello fault already set; the short reply may only
    // show in the Hello call itself.
    ASSERT_TRUE(f.connected);
    HelloReply hello{};
    EXPECT_FALSE(f.link.Hello(hello));  // only 5 of 12 bytes come
}

TEST(RobotSimFault, StallAfterLengthFailsTheExchangeAndLeavesLateBytes) {
    CommandFault fault;
    fault.stallAfterLength = true;
    fault.stallMs = 2300;  // longer than the client's 1 to 2 s time-out
    FaultedLink f(Command::VoiceDict, fault);
    ASSERT_TRUE(f.connected);
    const auto start = Clock::now();
    EXPECT_EQ(f.link.Request(Command::VoiceDict, f.buffer.data(), 80, 80), -1);
    // The lower bound shows that the client waited for its time-out and did not fail at once on
    // the length word.
    EXPECT_GE(SecondsSince(start), 0.9);
    EXPECT_TRUE(f.link.IsOpen());
    // Without this the second request would meet the same stall and fail as the first did.
    f.running->ClearFaults();
    // Sleeps for what is left of 2.5 s since the start, 200 ms past the 2.3 s stall. If the client
    // gave up after 1 s, that is another 1.5 s; the sum never depends on when the time-out came.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500) -
                                (Clock::now() - start));  // the late payload arrives
    // The next request drains the 80 late bytes and gets its own reply.
    EXPECT_EQ(f.link.Request(Command::VoiceDict, f.buffer.data(), 80, 80), 80);
}

TEST(RobotSimFault, CloseAtByteEndsTheConnectionMidReply) {
    CommandFault fault;
    fault.closeAtByte = 100;
    FaultedLink f(Command::Yuv10, fault);
    ASSERT_TRUE(f.connected);
    const auto start = Clock::now();
    EXPECT_FALSE(f.link.GetYuv(f.buffer.data()));
    // Below the shortest client time-out of 1 s, so the failure must come from seeing the close
    // and not from waiting for missing bytes.
    EXPECT_LT(SecondsSince(start), 0.9);
    EXPECT_EQ(f.link.BytesReceived(), 100U);

    // A cut connection must not end the simulator: a second client is served as usual, which gives
    // two connections in all.
    RobotLink next;
    ASSERT_TRUE(next.Connect(f.running.address.data(), f.running.port));
    EXPECT_EQ(next.GetVersion(), 252);
    EXPECT_EQ(f.running->ConnectionsServed(), 2);
}

TEST(RobotSimFault, CloseAtByteZeroClosesOnACommandWithoutReply) {
    CommandFault fault;
    // AudioStart brings no reply, so there is no byte to cut at; closing before byte 0 must still
    // end the connection when the command arrives.
    fault.closeAtByte = 0;
    FaultedLink f(Command::AudioStart, fault);
    ASSERT_TRUE(f.connected);
    ASSERT_TRUE(f.link.Send(&Command::AudioStart, 1));
    std::uint8_t byte = 0;
    const auto start = Clock::now();
    EXPECT_FALSE(f.link.ReceiveExact(&byte, 1));
    // A receive that fails this early saw the close; a silent but open connection would have held
    // it until the time-out.
    EXPECT_LT(SecondsSince(start), 0.9);
}

TEST(RobotSimFault, RandomBytesReplaceTheReply) {
    CommandFault fault;
    fault.randomBytes = true;
    FaultedLink f(Command::DevCtrl, fault);
    ASSERT_TRUE(f.connected);
    const std::uint8_t devCtrl[] = {Command::DevCtrl, DevCtrlItem::Gain, 2};
    ASSERT_TRUE(f.link.Send(devCtrl, 3));
    std::uint8_t byte = 0;
    EXPECT_TRUE(f.link.ReceiveExact(&byte, 1));  // something came back where nothing should
    // The next request throws the stray bytes away first.
    EXPECT_EQ(f.link.GetVersion(), 252);
}

TEST(RobotSimFault, DelayHoldsTheReplyBack) {
    CommandFault fault;
    fault.delayMs = 300;
    FaultedLink f(Command::VoiceDict, fault);
    ASSERT_TRUE(f.connected);
    const auto start = Clock::now();
    EXPECT_EQ(f.link.Request(Command::VoiceDict, f.buffer.data(), 80, 80), 80);
    // Slightly under the 300 ms delay, to leave room for timer rounding.
    EXPECT_GE(SecondsSince(start), 0.29);
}

TEST(RobotSimFault, SetFaultAppliesWhileRunningAndClearFaultsEndsIt) {
    RunningSim running = StartSimOnEphemeralPort();
    ASSERT_TRUE(running.Started());
    RobotLink link;
    ASSERT_TRUE(link.Connect(running.address.data(), running.port));
    std::vector<std::uint8_t> buffer(kColorMapBytes);
    CommandFault fault;
    fault.zeroReplies = -1;
    // The fault is set and later cleared on one open connection, so both changes must reach a
    // client that is already being served.
    running->SetFault(Command::ColorMap, fault);
    EXPECT_FALSE(link.GetColorMaps(buffer.data()));
    running->ClearFaults();
    EXPECT_TRUE(link.GetColorMaps(buffer.data()));
}

TEST(RobotSimFault, WrongYuvTagFailsOnlyTheTagCheck) {
    SimOptions options;
    options.wrongYuvTag = true;
    RunningSim running = StartSimOnEphemeralPort(options);
    ASSERT_TRUE(running.Started());
    RobotLink link;
    ASSERT_TRUE(link.Connect(running.address.data(), running.port));
    std::vector<std::uint8_t> buffer(kYuv10RecordBytes);
    EXPECT_FALSE(link.GetYuv(buffer.data()));
    // The same record fetched without the tag check arrives at its full length, so GetYuv can only
    // have failed on the tag, which is the little-endian word in the first four bytes.
    ASSERT_TRUE(link.RequestFixed(Command::Yuv10, buffer.data(), kYuv10RecordBytes));
    EXPECT_NE(ReadLe32(buffer.data()), kYuv10Tag);
}

TEST(RobotSimFault, LinkSpeedLimitPacesTheReply) {
    SimOptions options;
    options.bytesPerSecond = 100000;
    RunningSim running = StartSimOnEphemeralPort(options);
    ASSERT_TRUE(running.Started());
    RobotLink link;
    ASSERT_TRUE(link.Connect(running.address.data(), running.port));
    std::vector<std::uint8_t> buffer(kYuv10RecordBytes);
    const auto start = Clock::now();
    EXPECT_TRUE(link.GetYuv(buffer.data()));
    // 31,704 bytes at 100,000 bytes a second.
    EXPECT_GE(SecondsSince(start), 0.28);
}
