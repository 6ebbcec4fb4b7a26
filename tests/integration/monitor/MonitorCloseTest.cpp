// Guards Korvalis against a robot that closes the connection at any byte of a reply: the tick
// fails at once and silently, and "&Connect..." brings the poll back.
#include <QListWidget>

#include <cstring>

#include "link/HelloReply.h"
#include "link/Protocol.h"
#include "tests/integration/monitor/FaultCampaign.h"

namespace {

struct CloseCase {
    const char* name;
    std::uint8_t command;
    int codec;
    int replyBytes;  // the longest reply of this kind, length word included
};

// Every offset of the length word and the first 64 payload bytes, then a stride, then the
// last bytes.
std::vector<int> CloseOffsets(int replyBytes) {
    std::vector<int> offsets;
    const int head = std::min(replyBytes, 4 + 64);
    for (int offset = 0; offset < head; ++offset) {
        offsets.push_back(offset);
    }
    const int stride = std::max(1, replyBytes / 48);
    for (int offset = head; offset < replyBytes - 4; offset += stride) {
        offsets.push_back(offset);
    }
    for (int offset = std::max(head, replyBytes - 4); offset < replyBytes; ++offset) {
        offsets.push_back(offset);
    }
    return offsets;
}

void PrintTo(const CloseCase& c, std::ostream* out) {
    *out << c.name;
}

class MonitorClose : public MonitorFaultTest, public ::testing::WithParamInterface<CloseCase> {};

}  // namespace

TEST_P(MonitorClose, EveryCutFailsTheTickAtOnceAndConnectBringsThePollBack) {
    const CloseCase& c = GetParam();
    StartPolling(c.codec);
    Doc().Session().Options().pollIntervalMs = 10000;  // the test runs the ticks itself
    Doc().UpdateAllViews(kHintConnectionChanged);

    double longest = 0.0;
    for (const int offset : CloseOffsets(c.replyBytes)) {
        SCOPED_TRACE(offset);
        CommandFault close;
        close.closeAtByte = offset;
        m_sim->SetFault(c.command, close);
        View().OnTimer();
        longest = std::max(longest, View().Stats().lastTickMs);
        EXPECT_LT(View().Stats().lastTickMs, kAtOnceMs);
        ASSERT_TRUE(Messages().isEmpty()) << Messages().join('|').toStdString();

        m_sim->ClearFaults();
        ChooseConnect();
        ASSERT_TRUE(Doc().Session().IsOpen()) << Messages().join('|').toStdString();
        EXPECT_TRUE(TickIsClean());
    }
    std::printf("close in %s replies: longest tick %.0f ms\n", c.name, longest);
    Doc().Session().Options().pollIntervalMs = 100;
    ExpectConnectAndPollResume();
}

INSTANTIATE_TEST_SUITE_P(
    EachReply, MonitorClose,
    ::testing::Values(CloseCase{"yuv", Command::Yuv10, 0, 4 + kYuv10RecordBytes},
                      CloseCase{"jpeg", Command::Jpeg, 1, 4 + kJpegMaxBytes},
                      CloseCase{"map", Command::ColorMap, 0, 4 + kColorMapBytes},
                      CloseCase{"events", Command::SemData, 0, 4 + 44 * 100},
                      CloseCase{"dict", Command::VoiceDict, 0, 4 + kVoiceDictBytes},
                      CloseCase{"audio", Command::AudioChunks, 0, 4 + 2056 * 10}),
    [](const auto& test) { return std::string(test.param.name); });

// A hello cut short while connecting is the connection's own failure: its message, no poll;
// the next "&Connect..." works. The second hello is cut after a first one answered in full.
TEST_F(MonitorFaultTest, HelloCutAtAnyByteFailsTheConnectionWithItsMessage) {
    StartPolling();
    HelloReply reply{};
    std::memcpy(reply.signature, kServerSignature, sizeof reply.signature);
    reply.major = 2;
    reply.minor = 52;
    reply.stickType = 1;
    std::vector<std::uint8_t> goodHello(kHelloReplyBytes);
    std::memcpy(goodHello.data(), &reply, sizeof reply);
    const struct {
        const char* which;
        bool firstAnswered;
        const char* message;
    } hellos[] = {{"first hello", false, "AIBO not found"},
                  {"second hello", true, "AIBO is not running correct Orvane"}};
    for (const auto& hello : hellos) {
        for (int offset = 0; offset < kHelloReplyBytes; ++offset) {
            SCOPED_TRACE(std::string(hello.which) + " cut at " + std::to_string(offset));
            m_messages.Clear();
            if (hello.firstAnswered) {
                m_sim->QueueReply(Command::Hello, goodHello);
            }
            CommandFault close;
            close.closeAtByte = offset;
            m_sim->SetFault(Command::Hello, close);
            ChooseConnect();
            EXPECT_FALSE(Doc().Session().IsOpen());
            EXPECT_EQ(Messages(), QStringList{hello.message});
            EXPECT_EQ(LinesOf(View().EventLog()), QStringList{"disconnected"});
            EXPECT_FALSE(View().IsPolling());
            m_sim->ClearFaults();
        }
    }
    ExpectConnectAndPollResume();
}
