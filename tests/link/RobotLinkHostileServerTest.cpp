// Guards the link against broken servers: no crash, no wait past the time-out, no stray write.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "link/HelloReply.h"
#include "link/Protocol.h"
#include "link/RobotLink.h"
#include "robotsim/RobotSim.h"
#include "tests/link/FloodingServer.h"
#include "tests/link/LinkFixture.h"
#include "tests/link/LinkOperations.h"

using namespace linktest;

namespace {

constexpr double kTimeoutHighest = 2.5;  // seconds: the 1 to 2 second time-out, with margin
constexpr double kAtOnce = 0.5;          // seconds

// A reply whose length word is drawn from the interesting classes, with a payload at least
// as long as any length the operation would accept, so that no exchange has to time out.
std::vector<std::uint8_t> RandomReply(std::mt19937& rng, const Operation& operation) {
    std::uniform_int_distribution<int> kind(0, 5);
    std::int32_t length = 0;
    switch (kind(rng)) {
        case 0:
            length = static_cast<std::int32_t>(rng());
            break;
        case 1:
            length = std::uniform_int_distribution<std::int32_t>(operation.windowMin,
                                                                 operation.windowMax)(rng);
            break;
        case 2:
            length = operation.windowMax + std::uniform_int_distribution<std::int32_t>(1, 64)(rng);
            break;
        case 3:
            length = operation.windowMin - std::uniform_int_distribution<std::int32_t>(1, 16)(rng);
            break;
        case 4:
            length = -std::uniform_int_distribution<std::int32_t>(1, INT32_MAX)(rng);
            break;
        default:
            length = 0;
            break;
    }
    std::size_t payloadBytes = std::uniform_int_distribution<std::size_t>(0, 256)(rng);
    if (length > 0 && length <= operation.windowMax) {
        payloadBytes += static_cast<std::size_t>(length);
    }
    std::vector<std::uint8_t> reply = LengthWord(length);
    for (std::size_t i = 0; i < payloadBytes; ++i) {
        reply.push_back(static_cast<std::uint8_t>(rng()));
    }
    return reply;
}

}  // namespace

TEST(RobotLinkHostileServer, RandomLengthsAndPayloadsStayInsideTheCallersBuffer) {
    ConnectedSim s;
    ASSERT_TRUE(s.ready);
    std::mt19937 rng(20240611);
    for (int round = 0; round < 40; ++round) {
        for (const Operation* operation : kAllOperations) {
            SCOPED_TRACE(std::string(operation->name) + ", round " + std::to_string(round));
            // The retrying operations read up to 11 replies; give each its own (what one
            // call leaves unread is used by the next call of the same command).
            for (int i = 0; i < kEmptyReplyTries; ++i) {
                s.sim.QueueReply(operation->command, RandomReply(rng, *operation));
            }
            GuardedBuffer buffer(operation->BufferBytes());
            const Stopwatch watch;
            const int result = operation->call(s.link, buffer.data());
            EXPECT_GE(result, -1);
            EXPECT_LE(result, operation->maxResult);
            EXPECT_LT(watch.Seconds(), kTimeoutHighest);
            ASSERT_TRUE(buffer.GuardsIntact());
            ASSERT_TRUE(s.link.IsOpen());
            // Extra bytes after an accepted payload are the next request's to discard; give
            // them time to arrive, as the protocol cannot tell them from a new reply.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
}

TEST(RobotLinkHostileServer, LengthsFarOutsideTheWindowAreRefusedWithoutReading) {
    const std::int32_t lengths[] = {INT32_MAX, INT32_MIN,         0x40000000,
                                    0x10000,   kJpegMaxBytes + 1, -5};
    for (const std::int32_t length : lengths) {
        SCOPED_TRACE("length word " + std::to_string(length));
        ConnectedSim s;
        ASSERT_TRUE(s.ready);
        // Only the length word comes: a link that tried to read the payload would wait.
        s.sim.QueueReply(Command::Jpeg, LengthWord(length));
        GuardedBuffer buffer(kJpegMaxBytes);
        const Stopwatch watch;
        EXPECT_EQ(s.link.GetJpeg(buffer.data()), -1);
        EXPECT_LT(watch.Seconds(), kAtOnce);
        EXPECT_TRUE(buffer.Untouched());
        EXPECT_TRUE(buffer.GuardsIntact());
        EXPECT_EQ(RequestsOf(s.sim, Command::Jpeg, 1), 1);
    }
}

TEST(RobotLinkHostileServer, RandomReplyBytesNeverCrashOrOverrun) {
    ConnectedSim s;
    ASSERT_TRUE(s.ready);
    CommandFault noise;
    noise.randomBytes = true;
    for (const Operation* operation : kAllOperations) {
        s.sim.SetFault(operation->command, noise);
    }
    s.sim.SetFault(Command::Hello, noise);
    for (int round = 0; round < 3; ++round) {
        for (const Operation* operation : kAllOperations) {
            SCOPED_TRACE(std::string(operation->name) + ", round " + std::to_string(round));
            GuardedBuffer buffer(operation->BufferBytes());
            const Stopwatch watch;
            const int result = operation->call(s.link, buffer.data());
            EXPECT_GE(result, -1);
            EXPECT_LE(result, operation->maxResult);
            EXPECT_LT(watch.Seconds(), kTimeoutHighest);
            ASSERT_TRUE(buffer.GuardsIntact());
            LetBytesArrive();
        }
        HelloReply reply{};
        const Stopwatch watch;
        const int version = s.link.GetVersion();
        EXPECT_TRUE(version == -1 || (version >= 0 && version <= 255 * 100 + 255));
        EXPECT_LT(watch.Seconds(), kTimeoutHighest);
        (void)s.link.Hello(reply);
        LetBytesArrive();
    }
    EXPECT_TRUE(s.link.IsOpen());
}

TEST(RobotLinkHostileServer, RandomHelloRepliesNeverOpenTheLink) {
    const RunningSim robot = StartSimOnUniqueAddress();
    ASSERT_TRUE(robot.Started());
    std::mt19937 rng(7);
    for (int i = 0; i < 20; ++i) {
        std::vector<std::uint8_t> reply(kHelloReplyBytes);
        for (auto& byte : reply) {
            byte = static_cast<std::uint8_t>(rng());
        }
        robot.sim->QueueReply(Command::Hello, reply);
        RobotLink link;
        const Stopwatch watch;
        EXPECT_FALSE(link.Open(robot.address.data()));
        EXPECT_LT(watch.Seconds(), kAtOnce);
        EXPECT_FALSE(link.IsOpen());
    }
}

TEST(RobotLinkHostileServer, ABacklogOfJunkIsDiscardedBeforeTheNextRequest) {
    ConnectedSim s;
    ASSERT_TRUE(s.ready);
    const std::vector<std::uint8_t> first = Pattern(kVoiceDictBytes, 1);
    std::vector<std::uint8_t> reply = LengthWord(kVoiceDictBytes);
    reply.insert(reply.end(), first.begin(), first.end());
    const std::vector<std::uint8_t> junk = Pattern(64 * 1024, 2);
    reply.insert(reply.end(), junk.begin(), junk.end());
    s.sim.QueueReply(Command::VoiceDict, reply);
    GuardedBuffer buffer(kVoiceDictBytes);
    ASSERT_EQ(s.link.Request(Command::VoiceDict, buffer.data(), kVoiceDictBytes, kVoiceDictBytes),
              kVoiceDictBytes);
    EXPECT_TRUE(buffer.StartsWith(first));
    LetBytesArrive();

    const std::vector<std::uint8_t> second = Pattern(kVoiceDictBytes, 3);
    s.sim.QueuePayload(Command::VoiceDict, second);
    EXPECT_EQ(s.link.Request(Command::VoiceDict, buffer.data(), kVoiceDictBytes, kVoiceDictBytes),
              kVoiceDictBytes);
    EXPECT_TRUE(buffer.StartsWith(second));
    EXPECT_TRUE(buffer.GuardsIntact());
}

// A server that never stops sending must not keep the link discarding its bytes for ever:
// every exchange still ends within the time-out.
TEST(RobotLinkHostileServer, EndlessJunkNeverHoldsAnExchangePastTheTimeout) {
    FloodingServer flood;
    ASSERT_NE(flood.Port(), 0);
    RobotLink link;
    ASSERT_TRUE(link.Connect(kLocalhost, flood.Port()));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let the junk pile up

    for (const Operation* operation : kAllOperations) {
        SCOPED_TRACE(operation->name);
        GuardedBuffer buffer(operation->BufferBytes());
        const Stopwatch watch;
        EXPECT_EQ(operation->call(link, buffer.data()), -1);
        EXPECT_LT(watch.Seconds(), kTimeoutHighest);
        EXPECT_TRUE(buffer.GuardsIntact());
    }
    HelloReply reply{};
    const Stopwatch watch;
    EXPECT_FALSE(link.Hello(reply));
    EXPECT_LT(watch.Seconds(), kTimeoutHighest);
}
