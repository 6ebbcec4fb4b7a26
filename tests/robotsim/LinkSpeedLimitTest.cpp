// Guards the simulator's link-speed limit: it behaves as a link of that speed, not as pauses.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "link/Protocol.h"
#include "link/RobotLink.h"
#include "robotsim/RobotSim.h"
#include "tests/support/TestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A simulator with this link-speed limit and a client connected to it.
struct LimitedLink {
    RunningSim running;
    RobotLink link;
    bool connected = false;

    explicit LimitedLink(std::int64_t bytesPerSecond) {
        SimOptions options;
        options.bytesPerSecond = bytesPerSecond;
        running = StartSimOnEphemeralPort(options);
        if (running.Started()) {
            connected = link.Connect(running.address.data(), running.port);
        }
    }
};

Clock::time_point LastRequestAt(const RobotSim& sim, std::uint8_t command) {
    Clock::time_point at{};
    for (const auto& request : sim.Received()) {
        if (request.command == command) {
            at = request.at;
        }
    }
    return at;
}

}  // namespace

// The requests all go out first, so the time measured is the link's alone: neither the
// client's turnaround nor the simulator's wake-ups may add to it, and per-reply rounding
// shows up as a slower rate.
TEST(LinkSpeedLimit, ManyRepliesTakeTheirBytesOverTheRate) {
    struct Case {
        std::int64_t bytesPerSecond;
        int replyBytes;
        int replies;
    };
    const Case cases[] = {
        {200000, 24000, 10},  // replies of several slices
        {100000, 150, 200},   // replies far shorter than a slice and than a millisecond's rounding
    };
    // The time all replies take, or a negative number when the link failed.
    const auto timeAll = [](const Case& c) {
        LimitedLink l(c.bytesPerSecond);
        if (!l.connected) {
            return -1.0;
        }
        for (int i = 0; i < c.replies; ++i) {
            l.running->QueueReply(Command::VoiceDict,
                                  std::vector<std::uint8_t>(static_cast<std::size_t>(c.replyBytes),
                                                            static_cast<std::uint8_t>(i)));
        }
        const std::vector<std::uint8_t> requests(static_cast<std::size_t>(c.replies),
                                                 Command::VoiceDict);
        std::vector<std::uint8_t> reply(static_cast<std::size_t>(c.replyBytes));
        const auto start = Clock::now();
        if (!l.link.Send(requests.data(), c.replies)) {
            return -1.0;
        }
        for (int i = 0; i < c.replies; ++i) {
            if (!l.link.ReceiveExact(reply.data(), c.replyBytes) ||
                reply.back() != static_cast<std::uint8_t>(i)) {
                return -1.0;
            }
        }
        return SecondsSince(start);
    };
    for (const Case& c : cases) {
        const double linkTime =
            static_cast<double>(c.replyBytes) * c.replies / static_cast<double>(c.bytesPerSecond);
        // A busy machine only ever adds time, so the fastest of a few runs is the limiter's own.
        double fastest = 0.0;
        for (int run = 0; run < 3; ++run) {
            const double took = timeAll(c);
            ASSERT_GE(took, 0.0) << c.replyBytes << " bytes x " << c.replies;
            EXPECT_GE(took, 0.95 * linkTime) << c.replyBytes << " bytes x " << c.replies;
            fastest = run == 0 ? took : std::min(fastest, took);
            if (fastest <= 1.10 * linkTime) {
                break;
            }
        }
        EXPECT_LE(fastest, 1.10 * linkTime) << c.replyBytes << " bytes x " << c.replies;
    }
}

// A link does not pause after a reply: the client's next request is taken at once, and its
// reply follows when the link has carried the previous one.
TEST(LinkSpeedLimit, NextRequestIsReadAtOnceButItsReplyWaitsForTheLink) {
    constexpr std::int64_t kRate = 100000;
    constexpr int kReplyBytes = 10000;  // 100 ms on the link, in slices of 20 ms
    LimitedLink l(kRate);
    ASSERT_TRUE(l.connected);
    std::vector<std::uint8_t> reply(kReplyBytes);
    double fastestTake = 1.0;
    for (int round = 0; round < 5; ++round) {
        l.running->QueueReply(Command::VoiceDict, std::vector<std::uint8_t>(kReplyBytes, 1));
        const auto start = Clock::now();
        ASSERT_TRUE(l.link.Send(&Command::VoiceDict, 1));
        ASSERT_TRUE(l.link.ReceiveExact(reply.data(), kReplyBytes));
        const auto helloSent = Clock::now();
        HelloReply hello{};
        ASSERT_TRUE(l.link.Hello(hello));
        // The hello's bytes came only after the link had carried the whole first reply.
        EXPECT_GE(SecondsSince(start), static_cast<double>(kReplyBytes) / kRate);
        fastestTake = std::min(
            fastestTake,
            std::chrono::duration<double>(LastRequestAt(*l.running.sim, Command::Hello) - helloSent)
                .count());
    }
    // The slowest part of the first reply, its last slice, is still on the link then; the
    // best of a few rounds keeps a busy machine's scheduling out of it.
    EXPECT_LT(fastestTake, 0.005);
}

TEST(LinkSpeedLimit, DropAndStopEndASlowReplyPromptly) {
    LimitedLink l(1000);  // a YUV10 reply would take half a minute
    ASSERT_TRUE(l.connected);
    std::uint8_t lengthWord[kLengthWordBytes];
    ASSERT_TRUE(l.link.Send(&Command::Yuv10, 1));
    ASSERT_TRUE(l.link.ReceiveExact(lengthWord, kLengthWordBytes));
    auto start = Clock::now();
    l.running->DropClient();
    std::vector<std::uint8_t> rest(kYuv10RecordBytes);
    EXPECT_FALSE(l.link.ReceiveExact(rest.data(), kYuv10RecordBytes));
    EXPECT_LT(SecondsSince(start), 0.5);

    RobotLink next;
    ASSERT_TRUE(next.Connect(l.running.address.data(), l.running.port));
    ASSERT_TRUE(next.Send(&Command::Yuv10, 1));
    ASSERT_TRUE(next.ReceiveExact(lengthWord, kLengthWordBytes));
    start = Clock::now();
    l.running->Stop();
    EXPECT_LT(SecondsSince(start), 0.5);
}
