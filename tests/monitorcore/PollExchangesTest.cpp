// Guards a poll tick's exchanges away from the window: the five requests in their fixed order,
// what each brought, the replies kept step by step for a recording (and only for one), and a
// robot that hangs up reported as the window needs it.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "frames/Yuv10.h"
#include "link/Protocol.h"
#include "link/RobotLink.h"
#include "monitor/core/PollExchanges.h"
#include "tests/support/TestSupport.h"

namespace {

// Drives ExchangePoll over a RobotLink connected to a simulated robot, then checks both ends: the
// PollReplies that came back and the commands the robot noted. Start must run first in each test,
// since it launches the simulator and connects the link, and faults have to be in its options by
// then. Exchange supplies the picture step as a callback and returns the filled replies. The
// observer only notes the command bytes it is told of, so an empty list shows that the link
// reported nothing to it.
class CountingObserver : public ReplyObserver {
public:
    void OnReply(std::uint8_t command, const std::uint8_t* /*bytes*/, int /*size*/) override {
        commands.push_back(command);
    }
    std::vector<std::uint8_t> commands;
};

class PollExchanges : public ::testing::Test {
protected:
    void Start(SimOptions options = {}) {
        // Overrides whatever the caller set, so a successful sound step brings 2 chunks in every
        // test.
        options.soundChunksPerReply = 2;
        m_sim = StartSimOnEphemeralPort(options);
        ASSERT_TRUE(m_sim.Started());
        ASSERT_TRUE(m_link.Connect(m_sim.address.data(), m_sim.port));
    }

    PollReplies Exchange(const PollRequest& request) {
        PollReplies replies;
        ExchangePoll(
            m_link,
            [this](FrameBuffer& frame) {
                // The picture goes into a raw record first, so a failed fetch returns before the
                // frame is touched.
                std::vector<std::uint8_t> record(kYuv10RecordBytes);
                if (!m_link.GetYuv(record.data())) {
                    return false;
                }
                DecodeYuv10(frame, record.data());
                return true;
            },
            request, replies);
        return replies;
    }

    // What the robot received, once a hello has made sure it read everything sent before.
    std::vector<std::uint8_t> Received() {
        // This needs a link that is still open, and it adds one command of its own as the last
        // entry, which is dropped again below.
        HelloReply hello{};
        EXPECT_TRUE(m_link.Hello(hello));
        std::vector<std::uint8_t> commands;
        for (const ReceivedCommand& received : m_sim->Received()) {
            commands.push_back(received.command);
        }
        commands.pop_back();  // the hello
        return commands;
    }

    // Declared before the link and so destroyed after it: the simulated robot outlives the link
    // that talks to it.
    RunningSim m_sim;
    RobotLink m_link;
};

}  // namespace

TEST_F(PollExchanges, AskInTheFixedOrderAndBringBackEveryStep) {
    Start();
    const struct {
        bool sound;
        std::vector<std::uint8_t> commands;
    } cases[] = {
        {false, {Command::Yuv10, Command::ColorMap, Command::SemData, Command::VoiceDict}},
        {true,
         {Command::Yuv10, Command::ColorMap, Command::SemData, Command::VoiceDict,
          Command::AudioChunks}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sound ? "with sound" : "without sound");
        // Without this the second case would also see the first one's four commands and its hello.
        m_sim->ClearReceived();
        // One queued reply carries two records, numbered 7 and 8, to show that a single request
        // can bring several.
        m_sim->QueuePayload(Command::SemData, [] {
            std::vector<std::uint8_t> two = MakeSemRecord(7, 0x00020A01);
            const auto second = MakeSemRecord(8, 0x00020A01);
            two.insert(two.end(), second.begin(), second.end());
            return two;
        }());
        PollRequest request;
        request.sound = c.sound;
        const PollReplies replies = Exchange(request);
        EXPECT_EQ(Received(), c.commands);

        EXPECT_TRUE(replies.pictureFetched);
        EXPECT_TRUE(replies.mapsFetched);
        // This and the next check stop the test on a mismatch, because the read below starts one
        // whole record into the buffer.
        ASSERT_EQ(replies.recordCount, 2);
        ASSERT_EQ(replies.records.size(), 2u * kSemDataRecordBytes);
        EXPECT_EQ(ReadLe32(replies.records.data() + kSemDataRecordBytes), 8u);
        EXPECT_EQ(replies.dictionaryLength, kVoiceDictBytes);
        EXPECT_EQ(replies.soundChunks, c.sound ? 2 : 0);
        EXPECT_EQ(replies.sound.size(), static_cast<std::size_t>(replies.soundChunks) * 2056u);
        EXPECT_GT(replies.bytesReceived, static_cast<std::uint64_t>(kYuv10RecordBytes));
        EXPECT_FALSE(replies.peerClosed);
        EXPECT_TRUE(replies.replies.empty());  // nobody records
    }
}

TEST_F(PollExchanges, RepliesAreKeptStepByStepForTheRecordingAndTheLinkWatchesNothingAfter) {
    Start();
    CountingObserver recording;
    m_link.SetReplyObserver(&recording);
    PollRequest request;
    request.sound = true;
    request.keepReplies = true;
    const PollReplies replies = Exchange(request);
    EXPECT_TRUE(recording.commands.empty());  // the replies are the window's to hand over

    const struct {
        PollStep step;
        std::uint8_t command;
    } steps[] = {{PollStep::Picture, Command::Yuv10},
                 {PollStep::Maps, Command::ColorMap},
                 {PollStep::Records, Command::SemData},
                 {PollStep::Dictionary, Command::VoiceDict},
                 {PollStep::Sound, Command::AudioChunks}};
    for (const auto& s : steps) {
        SCOPED_TRACE(static_cast<int>(s.step));
        // Each step owns the half-open range from RepliesBefore to RepliesAfter, and an empty
        // range fails here. That also ensures that front() below has an element.
        ASSERT_LT(replies.RepliesBefore(s.step), replies.RepliesAfter(s.step));
        for (std::size_t i = replies.RepliesBefore(s.step); i < replies.RepliesAfter(s.step); ++i) {
            EXPECT_EQ(replies.replies[i].command, s.command);
            // The kept bytes include the length word, so even a reply without content has that
            // many.
            EXPECT_GE(replies.replies[i].bytes.size(), static_cast<std::size_t>(kLengthWordBytes));
        }
    }
    EXPECT_EQ(replies.RepliesAfter(PollStep::Sound), replies.replies.size());
    const CapturedReply& picture = replies.replies.front();
    EXPECT_EQ(picture.bytes.size(), static_cast<std::size_t>(kLengthWordBytes + kYuv10RecordBytes));
    for (std::size_t i = 1; i < replies.replies.size(); ++i) {
        EXPECT_GE(replies.replies[i].timeNs, replies.replies[i - 1].timeNs);
    }

    // The observer set before the tick is not put back after it, so this later request goes
    // through unreported.
    std::uint8_t dictionary[kVoiceDictBytes];
    EXPECT_EQ(m_link.Request(Command::VoiceDict, dictionary, kVoiceDictBytes, kVoiceDictBytes),
              kVoiceDictBytes);
    EXPECT_TRUE(recording.commands.empty());
}

TEST_F(PollExchanges, ARobotThatHangsUpFailsTheRestOfTheTickAndSaysSo) {
    SimOptions options;
    CommandFault hangUp;
    // The picture is asked for before ColorMap and completes; the maps reply breaks off at byte
    // 10, and the steps after it have no connection left.
    hangUp.closeAtByte = 10;
    options.faults[Command::ColorMap] = hangUp;
    Start(options);
    PollRequest request;
    request.sound = true;
    const PollReplies replies = Exchange(request);
    EXPECT_TRUE(replies.pictureFetched);
    EXPECT_FALSE(replies.mapsFetched);
    // A failure is -1 for records and dictionary but 0 for sound chunks, so the sound count alone
    // cannot tell a failure from a tick without sound.
    EXPECT_EQ(replies.recordCount, -1);
    EXPECT_EQ(replies.dictionaryLength, -1);
    EXPECT_EQ(replies.soundChunks, 0);
    EXPECT_TRUE(replies.peerClosed);
    EXPECT_EQ(replies.lastFailure, LinkFailure::Closed);
    EXPECT_TRUE(m_link.IsOpen());  // closing is the window's decision
}

// The program ending during a tick that waits for a stalled robot: the exchange running on the
// link's thread and every later one fail at once as a closed connection, instead of each
// waiting out its time-out.
TEST_F(PollExchanges, AnInterruptFromAnotherThreadEndsTheRunningTick) {
    SimOptions options;
    CommandFault stall;
    stall.stallAfterLength = true;
    stall.stallMs = 5000;
    // Yuv10 is the tick's first request, so the thread blocks there with the other steps still to
    // come.
    options.faults[Command::Yuv10] = stall;
    Start(options);
    PollReplies replies;
    std::thread tick([&] { replies = Exchange(PollRequest{true, false}); });
    // The interrupt has to hit a running exchange, so this waits until the robot has noted the
    // first command.
    while (m_sim->Received().empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    m_link.Interrupt();
    // The thread writes replies through a reference, so nothing may read them before the join.
    tick.join();
    EXPECT_FALSE(replies.pictureFetched);
    EXPECT_FALSE(replies.mapsFetched);
    EXPECT_EQ(replies.recordCount, -1);
    EXPECT_EQ(replies.dictionaryLength, -1);
    EXPECT_TRUE(replies.peerClosed);
    EXPECT_NE(replies.lastFailure, LinkFailure::TimedOut);
}
