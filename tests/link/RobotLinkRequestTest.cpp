// Guards the link's framed exchanges: windows, empty replies, records, YUV10 tag, map, clean-up.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "link/Protocol.h"
#include "link/RobotLink.h"
#include "robotsim/RobotSim.h"
#include "tests/link/LinkFixture.h"
#include "tests/link/LinkOperations.h"

using namespace linktest;

namespace {

// A payload the YUV10 check accepts: the tag word first.
std::vector<std::uint8_t> TaggedPayload(std::size_t size) {
    // The tag replaces the first four pattern bytes instead of going in front of them, so the
    // payload keeps the size that was asked for. Below four bytes there is no room for it.
    std::vector<std::uint8_t> payload = Pattern(size);
    if (size >= 4) {
        WriteLe32(payload.data(), kYuv10Tag);
    }
    return payload;
}

}  // namespace

TEST(RobotLinkRequest, ReturnsThePayloadAndItsLength) {
    ConnectedSim s;
    ASSERT_TRUE(s.ready);
    const std::vector<std::uint8_t> payload = Pattern(kVoiceDictBytes, 9);
    s.sim.QueuePayload(Command::VoiceDict, payload);
    GuardedBuffer buffer(kVoiceDictBytes);

    EXPECT_EQ(s.link.Request(Command::VoiceDict, buffer.data(), kVoiceDictBytes, kVoiceDictBytes),
              kVoiceDictBytes);
    EXPECT_TRUE(buffer.StartsWith(payload));
    EXPECT_TRUE(buffer.GuardsIntact());
    // The counter includes the length word: 4 + 80 = 84 bytes.
    EXPECT_EQ(s.link.BytesReceived(), std::uint64_t{kLengthWordBytes + kVoiceDictBytes});
    EXPECT_EQ(RequestsOf(s.sim, Command::VoiceDict, 1), 1);
}

// Request itself does not ask again. It returns 0, which a caller can tell from the -1 of a
// failure, and leaves the buffer as it was.
TEST(RobotLinkRequest, ZeroLengthReplyMeansNothingYet) {
    ConnectedSim s;
    ASSERT_TRUE(s.ready);
    s.sim.QueueReply(Command::VoiceDict, LengthWord(0));
    GuardedBuffer buffer(kVoiceDictBytes);

    EXPECT_EQ(s.link.Request(Command::VoiceDict, buffer.data(), kVoiceDictBytes, kVoiceDictBytes),
              0);
    EXPECT_TRUE(buffer.Untouched());
    EXPECT_TRUE(s.link.IsOpen());

    // Nothing of the empty reply is left to spoil the next exchange.
    const std::vector<std::uint8_t> payload = Pattern(kVoiceDictBytes, 4);
    s.sim.QueuePayload(Command::VoiceDict, payload);
    EXPECT_EQ(s.link.Request(Command::VoiceDict, buffer.data(), kVoiceDictBytes, kVoiceDictBytes),
              kVoiceDictBytes);
    EXPECT_TRUE(buffer.StartsWith(payload));
}

TEST(RobotLinkRequest, ZeroLengthRecordReplyGivesNoRecords) {
    ConnectedSim s;
    ASSERT_TRUE(s.ready);
    s.sim.QueueReply(Command::SemData, LengthWord(0));
    GuardedBuffer buffer(kSemDataRecordBytes * kSemDataMaxRecords);
    EXPECT_EQ(s.link.RequestRecords(Command::SemData, buffer.data(), kSemDataRecordBytes,
                                    kSemDataMaxRecords),
              0);
    EXPECT_EQ(RequestsOf(s.sim, Command::SemData, 1), 1);  // records are asked for once only
}

// Every command's window, at and just past its edges. A refused length fails the exchange at
// once (one request, never retried) and nothing lands outside the caller's buffer.
TEST(RobotLinkRequest, EachCommandAcceptsExactlyItsReplyWindow) {
    struct Case {
        const Operation* operation;
        std::int32_t length;
        int expected;
    };
    // The rows sit on the edges of each window and one byte beyond them. The expected value is in
    // the operation's own unit, so 88 bytes of records give 2. The reply of 90 bytes lies inside
    // the records window of 44 to 4400 but is not a multiple of 44, so it fails as well.
    const Case cases[] = {
        {&kJpeg, 15, -1},        {&kJpeg, 16, 16},       {&kJpeg, 32000, 32000},
        {&kJpeg, 32001, -1},     {&kColorMap, 6335, -1}, {&kColorMap, 6336, 6336},
        {&kColorMap, 6337, -1},  {&kYuv, 31699, -1},     {&kYuv, 31700, 31700},
        {&kYuv, 31701, -1},      {&kRecords, 43, -1},    {&kRecords, 44, 1},
        {&kRecords, 88, 2},      {&kRecords, 90, -1},    {&kRecords, 4400, 100},
        {&kRecords, 4444, -1},   {&kVoiceDict, 79, -1},  {&kVoiceDict, 80, 80},
        {&kVoiceDict, 81, -1},   {&kAudio, 2055, -1},    {&kAudio, 2056, 2056},
        {&kAudio, 20560, 20560}, {&kAudio, 20561, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.operation->name) + " with a reply of " +
                     std::to_string(c.length) + " bytes");
        // A new connection for each row, so that the unread payload of a refused reply cannot
        // reach the next row.
        ConnectedSim s;
        ASSERT_TRUE(s.ready);
        // Every operation gets the tagged payload. The YUV rows need it, so that their length
        // alone decides the result; to the other operations the tag is ordinary data.
        const std::vector<std::uint8_t> payload = TaggedPayload(static_cast<std::size_t>(c.length));
        s.sim.QueuePayload(c.operation->command, payload);
        GuardedBuffer buffer(c.operation->BufferBytes());

        EXPECT_EQ(c.operation->call(s.link, buffer.data()), c.expected);
        EXPECT_TRUE(buffer.GuardsIntact());
        EXPECT_EQ(RequestsOf(s.sim, c.operation->command, 1), 1);
        EXPECT_TRUE(s.link.IsOpen());
        // GetColorMaps zeroes some cells after the map has arrived, so its buffer does not equal
        // the payload that was sent.
        if (c.expected > 0 && c.operation != &kColorMap) {
            EXPECT_TRUE(buffer.StartsWith(payload));
        }
        // The 90-byte records reply is inside the window and so is not checked here: whether its
        // bytes land in the buffer before it is refused is left open.
        if (c.length < c.operation->windowMin || c.length > c.operation->windowMax) {
            EXPECT_TRUE(buffer.Untouched());  // a length outside the window reads no payload
        }
    }
}

TEST(RobotLinkRequest, NegativeLengthsFailAndLeaveTheLinkUsable) {
    // -44 is minus one record, which a check for whole multiples alone would let through, and
    // INT32_MIN has no positive counterpart in 32 bits.
    for (const std::int32_t length : {-5, -1, -44, INT32_MIN}) {
        SCOPED_TRACE("length word " + std::to_string(length));
        ConnectedSim s;
        ASSERT_TRUE(s.ready);
        s.sim.QueueReply(Command::VoiceDict, LengthWord(length));
        GuardedBuffer buffer(kVoiceDictBytes);
        EXPECT_EQ(
            s.link.Request(Command::VoiceDict, buffer.data(), kVoiceDictBytes, kVoiceDictBytes),
            -1);
        EXPECT_TRUE(buffer.Untouched());
        EXPECT_TRUE(buffer.GuardsIntact());
        EXPECT_TRUE(s.link.IsOpen());

        // The second refusal runs on the same connection as the first, and the good exchange below
        // follows both, so neither may leave the stream out of step.
        s.sim.QueueReply(Command::SemData, LengthWord(length));
        // With a maximum of one record, at most 44 bytes can land in the 80-byte buffer.
        EXPECT_EQ(s.link.RequestRecords(Command::SemData, buffer.data(), kSemDataRecordBytes, 1),
                  -1);

        const std::vector<std::uint8_t> payload = Pattern(kVoiceDictBytes, 5);
        s.sim.QueuePayload(Command::VoiceDict, payload);
        EXPECT_EQ(
            s.link.Request(Command::VoiceDict, buffer.data(), kVoiceDictBytes, kVoiceDictBytes),
            kVoiceDictBytes);
        EXPECT_TRUE(buffer.StartsWith(payload));
    }
}

TEST(RobotLinkRequest, RefusedPayloadIsDiscardedBeforeTheNextRequest) {
    ConnectedSim s;
    ASSERT_TRUE(s.ready);
    // An over-long reply whose payload starts with what looks like a valid length word.
    std::vector<std::uint8_t> tooLong = Pattern(kVoiceDictBytes + 1);
    // The payload is 81 bytes long and its first word reads 80. If it were not discarded, the next
    // exchange would take that word as its length, then the 77 bytes behind it and 3 bytes of the
    // new reply, and would still return 80. The comparison of the contents at the end is what
    // reveals this.
    WriteLe32(tooLong.data(), kVoiceDictBytes);
    s.sim.QueuePayload(Command::VoiceDict, tooLong);
    GuardedBuffer buffer(kVoiceDictBytes);
    ASSERT_EQ(s.link.Request(Command::VoiceDict, buffer.data(), kVoiceDictBytes, kVoiceDictBytes),
              -1);
    // Bytes that came in after the discard would be taken for the next reply.
    LetBytesArrive();

    const std::vector<std::uint8_t> payload = Pattern(kVoiceDictBytes, 6);
    s.sim.QueuePayload(Command::VoiceDict, payload);
    EXPECT_EQ(s.link.Request(Command::VoiceDict, buffer.data(), kVoiceDictBytes, kVoiceDictBytes),
              kVoiceDictBytes);
    EXPECT_TRUE(buffer.StartsWith(payload));
}

TEST(RobotLinkRequestFixed, AsksAgainAfterEmptyReplies) {
    ConnectedSim s;
    ASSERT_TRUE(s.ready);
    CommandFault fault;
    // Three empty replies and then the map make four requests.
    fault.zeroReplies = 3;
    s.sim.SetFault(Command::ColorMap, fault);
    GuardedBuffer buffer(kColorMapBytes);

    EXPECT_TRUE(s.link.GetColorMaps(buffer.data()));
    EXPECT_EQ(RequestsOf(s.sim, Command::ColorMap, 4), 4);
}

TEST(RobotLinkGetJpeg, AsksAgainAfterEmptyRepliesAndReturnsTheLength) {
    ConnectedSim s;
    ASSERT_TRUE(s.ready);
    CommandFault fault;
    fault.zeroReplies = 10;  // the 11th and last try gets the picture
    s.sim.SetFault(Command::Jpeg, fault);
    GuardedBuffer buffer(kJpegMaxBytes);

    const int length = s.link.GetJpeg(buffer.data());
    // The picture is the simulator's own, so its length is checked against the window and not
    // against a fixed number.
    EXPECT_GE(length, kJpegMinBytes);
    EXPECT_LE(length, kJpegMaxBytes);
    EXPECT_TRUE(buffer.GuardsIntact());
    EXPECT_EQ(RequestsOf(s.sim, Command::Jpeg, 11), 11);
}

TEST(RobotLinkGetJpeg, ReturnsAtOnceWhenAnExchangeFails) {
    ConnectedSim s;
    ASSERT_TRUE(s.ready);
    s.sim.QueueReply(Command::Jpeg, LengthWord(0));
    // 15 is one byte below the smallest picture. Only an empty reply leads to another try; a
    // refused length ends the call, although tries are left.
    s.sim.QueueReply(Command::Jpeg, FramedFiller(15, 15));
    GuardedBuffer buffer(kJpegMaxBytes);

    EXPECT_EQ(s.link.GetJpeg(buffer.data()), -1);
    EXPECT_EQ(RequestsOf(s.sim, Command::Jpeg, 2), 2);  // the empty reply, then the failure
    EXPECT_TRUE(s.link.IsOpen());
}

TEST(RobotLinkRequestFixed, ReturnsAtOnceWhenAnExchangeFails) {
    ConnectedSim s;
    ASSERT_TRUE(s.ready);
    s.sim.QueueReply(Command::ColorMap, LengthWord(0));
    // The same rule for a reply of fixed size: the empty reply is asked for again, the negative
    // length is not. GetColorMaps reports both "failed" and "refused" as false, so the request
    // count shows where it stopped.
    s.sim.QueueReply(Command::ColorMap, LengthWord(-5));
    GuardedBuffer buffer(kColorMapBytes);

    EXPECT_FALSE(s.link.GetColorMaps(buffer.data()));
    EXPECT_EQ(RequestsOf(s.sim, Command::ColorMap, 2), 2);
    EXPECT_TRUE(buffer.Untouched());  // no cells are blanked in a map that never came
}

TEST(RobotLinkGetColorMaps, AlwaysBlanksTheSixteenCellsWhateverTheServerSent) {
    for (const bool fromScene : {false, true}) {
        SCOPED_TRACE(fromScene ? "the simulator's own map" : "a map of all ones");
        ConnectedSim s;
        ASSERT_TRUE(s.ready);
        // In a map of all ones each byte that gets blanked stands out, which the simulator's own
        // map cannot promise, as it may hold zeros anywhere.
        const std::vector<std::uint8_t> ones(kColorMapBytes, 0xFF);
        if (!fromScene) {
            s.sim.QueuePayload(Command::ColorMap, ones);
        }
        GuardedBuffer buffer(kColorMapBytes);
        ASSERT_TRUE(s.link.GetColorMaps(buffer.data()));

        for (int i = 0; i < kColorMapClearedBytes; ++i) {
            EXPECT_EQ(buffer.data()[kColorMapClearedOffset + i], 0)
                << "offset " << kColorMapClearedOffset + i;
        }
        EXPECT_TRUE(buffer.GuardsIntact());
        if (!fromScene) {
            // Only those 16 bytes: their neighbours keep what was sent.
            EXPECT_EQ(buffer.data()[kColorMapClearedOffset - 1], 0xFF);
            EXPECT_EQ(buffer.data()[kColorMapClearedOffset + kColorMapClearedBytes], 0xFF);
            // Counting over the whole map catches a zero written far from the blanked cells, which
            // the two neighbour checks would miss: 6336 - 16 = 6320 bytes must still be 0xFF.
            int onesKept = 0;
            for (std::size_t i = 0; i < buffer.size(); ++i) {
                onesKept += buffer.data()[i] == 0xFF ? 1 : 0;
            }
            EXPECT_EQ(onesKept, kColorMapBytes - kColorMapClearedBytes);
        }
    }
}

TEST(RobotLinkGetYuv, AcceptsOnlyRecordsThatStartWithTheTag) {
    struct Case {
        std::uint32_t firstWord;
        bool accepted;
    };
    const Case cases[] = {
        {kYuv10Tag, true},      {0x10000105, false},  // the tag in the wrong byte order
        {kYuv10Tag + 1, false}, {0, false},          {0xFFFFFFFF, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("first word " + std::to_string(c.firstWord));
        ConnectedSim s;
        ASSERT_TRUE(s.ready);
        std::vector<std::uint8_t> record = Pattern(kYuv10RecordBytes);
        // Each record has the right length, so the first word alone decides whether it is
        // accepted.
        WriteLe32(record.data(), c.firstWord);
        s.sim.QueuePayload(Command::Yuv10, record);
        GuardedBuffer buffer(kYuv10RecordBytes);

        EXPECT_EQ(s.link.GetYuv(buffer.data()), c.accepted);
        EXPECT_EQ(RequestsOf(s.sim, Command::Yuv10, 1), 1);  // a wrong tag is not retried
        // The tag is part of the record itself, so a rejected record may already be in the buffer;
        // the test asks only that nothing went past its ends.
        EXPECT_TRUE(buffer.GuardsIntact());
    }
}

TEST(RobotLinkGetYuv, SimulatorRecordsCarryTheTagUnlessToldOtherwise) {
    {
        // Nothing is queued, so the record is one the simulator makes by itself.
        ConnectedSim s;
        ASSERT_TRUE(s.ready);
        GuardedBuffer buffer(kYuv10RecordBytes);
        ASSERT_TRUE(s.link.GetYuv(buffer.data()));
        EXPECT_EQ(ReadLe32(buffer.data()), kYuv10Tag);
    }
    {
        SimOptions options;
        options.wrongYuvTag = true;
        ConnectedSim s(options);
        ASSERT_TRUE(s.ready);
        GuardedBuffer buffer(kYuv10RecordBytes);
        EXPECT_FALSE(s.link.GetYuv(buffer.data()));
        // A wrong tag rejects the record but does not close the connection.
        EXPECT_TRUE(s.link.IsOpen());
    }
}

TEST(RobotLinkRequest, ServerClosingTheStreamFailsTheExchangeButLeavesTheLinkOpen) {
    ConnectedSim s;
    ASSERT_TRUE(s.ready);
    GuardedBuffer buffer(kVoiceDictBytes);
    // A good exchange first shows that the later failure comes from the dropped client and not
    // from the setup.
    ASSERT_EQ(s.link.Request(Command::VoiceDict, buffer.data(), kVoiceDictBytes, kVoiceDictBytes),
              kVoiceDictBytes);
    s.sim.DropClient();
    // Gives the close time to reach the link before the next request goes out.
    LetBytesArrive();

    const Stopwatch watch;
    EXPECT_EQ(s.link.Request(Command::VoiceDict, buffer.data(), kVoiceDictBytes, kVoiceDictBytes),
              -1);
    // Half a second is well below the time-out, so the link has to notice the closed stream
    // instead of waiting for a reply.
    EXPECT_LT(watch.Seconds(), 0.5);
    EXPECT_TRUE(s.link.IsOpen());  // only Close changes the state; the caller decides
}

TEST(RobotLinkSend, CommandsWithoutReplyReachTheServerWithTheirParameters) {
    ConnectedSim s;
    ASSERT_TRUE(s.ready);
    // The command byte comes first and its parameters follow; the simulator reports them
    // separately, so params below holds two bytes.
    const std::uint8_t devCtrl[3] = {Command::DevCtrl, DevCtrlItem::Gain, 2};
    EXPECT_TRUE(s.link.Send(devCtrl, 3));
    EXPECT_TRUE(s.link.Send(&Command::AudioStart, 1));

    // No reply shows that the commands have arrived, so the test waits for the last one. The
    // stream keeps their order: once AudioStart is in, DevCtrl is in too, and Received() can be
    // read without another wait.
    ASSERT_EQ(RequestsOf(s.sim, Command::AudioStart, 1), 1);
    const std::vector<ReceivedCommand> received = s.sim.Received();
    // ConnectedSim sends no hello, so these two commands are all that the simulator has seen.
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].command, Command::DevCtrl);
    EXPECT_EQ(received[0].params, (std::vector<std::uint8_t>{DevCtrlItem::Gain, 2}));
    EXPECT_EQ(received[1].command, Command::AudioStart);
    EXPECT_TRUE(received[1].params.empty());
}

TEST(RobotLinkReceiveExact, NothingToReceiveSucceedsAtOnce) {
    ConnectedSim s;
    ASSERT_TRUE(s.ready);
    std::uint8_t byte = 0x5A;
    // The server sends nothing here, so a link that tried to read even one byte would time out and
    // return false. A negative size counts as nothing to receive, just like zero.
    EXPECT_TRUE(s.link.ReceiveExact(&byte, 0));
    EXPECT_TRUE(s.link.ReceiveExact(&byte, -3));
    EXPECT_EQ(byte, 0x5A);
}

namespace {

struct SeenReplies : ReplyObserver {
    void OnReply(std::uint8_t command, const std::uint8_t* bytes, int size) override {
        // Copies the bytes, so the later comparisons do not depend on how long the link's pointer
        // stays valid.
        seen.emplace_back(command, std::vector<std::uint8_t>(bytes, bytes + size));
    }
    std::vector<std::pair<std::uint8_t, std::vector<std::uint8_t>>> seen;
};

}  // namespace

TEST(RobotLinkReplyObserver, SeesEveryCompleteReplyAsReceivedAndNoFailedOne) {
    ConnectedSim s;
    ASSERT_TRUE(s.ready);
    SeenReplies observer;
    s.link.SetReplyObserver(&observer);
    const std::vector<std::uint8_t> payload = Pattern(kVoiceDictBytes, 3);
    // GetJpeg uses up both Jpeg replies: the empty one makes it ask again and the refused one ends
    // it. The empty reply is complete and is observed, the refused one is not, which with the
    // dictionary and the hello makes three entries.
    s.sim.QueueReply(Command::Jpeg, LengthWord(0));
    s.sim.QueueReply(Command::Jpeg, FramedFiller(15, 15));  // outside the window: a failure
    s.sim.QueuePayload(Command::VoiceDict, payload);
    GuardedBuffer buffer(kJpegMaxBytes);

    EXPECT_EQ(s.link.GetJpeg(buffer.data()), -1);
    EXPECT_EQ(s.link.Request(Command::VoiceDict, buffer.data(), kVoiceDictBytes, kVoiceDictBytes),
              kVoiceDictBytes);
    HelloReply hello{};
    EXPECT_TRUE(s.link.Hello(hello));

    // The observer gets the length word together with the payload, 84 bytes for the dictionary.
    std::vector<std::uint8_t> framed = LengthWord(kVoiceDictBytes);
    framed.insert(framed.end(), payload.begin(), payload.end());
    ASSERT_EQ(observer.seen.size(), 3u);
    EXPECT_EQ(observer.seen[0], std::make_pair(Command::Jpeg, LengthWord(0)));
    EXPECT_EQ(observer.seen[1], std::make_pair(Command::VoiceDict, framed));
    EXPECT_EQ(observer.seen[2].first, Command::Hello);
    // The hello reply is a plain block of fixed size without a length word in front. The simulator
    // fills it in, so its size is checked and not its contents.
    EXPECT_EQ(observer.seen[2].second.size(), static_cast<std::size_t>(kHelloReplyBytes));

    s.link.SetReplyObserver(nullptr);
    EXPECT_TRUE(s.link.Hello(hello));
    // A successful exchange after detaching must add no entry.
    EXPECT_EQ(observer.seen.size(), 3u);
}

TEST(RobotLinkRequest, BytesAfterAShortReplyInTheSameSegmentNeverReachTheBufferOrTheNextExchange) {
    const std::vector<std::uint8_t> payload = Pattern(kVoiceDictBytes, 7);
    const std::vector<std::uint8_t> junk = Pattern(50, 3);
    const struct {
        const char* name;
        std::int32_t length;
        int expected;
    } cases[] = {{"nothing yet", 0, 0},
                 {"a whole reply", kVoiceDictBytes, kVoiceDictBytes},
                 {"a length outside the window", kVoiceDictBytes - 1, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectedSim s;
        ASSERT_TRUE(s.ready);
        // Length word, payload and junk are queued as one raw reply, so the junk can already be
        // waiting in the socket when the link reads the length.
        std::vector<std::uint8_t> raw = LengthWord(c.length);
        if (c.length > 0) {
            // The longest case takes all 80 payload bytes and the refused one 79, so the range
            // stays inside payload.
            raw.insert(raw.end(), payload.begin(), payload.begin() + c.length);
        }
        raw.insert(raw.end(), junk.begin(), junk.end());
        s.sim.QueueReply(Command::VoiceDict, raw);
        GuardedBuffer buffer(kVoiceDictBytes);

        EXPECT_EQ(
            s.link.Request(Command::VoiceDict, buffer.data(), kVoiceDictBytes, kVoiceDictBytes),
            c.expected);
        EXPECT_TRUE(buffer.GuardsIntact());
        if (c.expected > 0) {
            EXPECT_TRUE(buffer.StartsWith(payload));
            // The count shows that the link took no more than the reply: 84 bytes, where reading
            // on into the junk would give up to 84 + 50 = 134.
            EXPECT_EQ(s.link.BytesReceived(), std::uint64_t{kLengthWordBytes + kVoiceDictBytes});
        } else {
            EXPECT_TRUE(buffer.Untouched());
            // Here the exchange ends at the length word, so 4 bytes are counted even in the
            // refused case, where 79 payload bytes and the junk follow.
            EXPECT_EQ(s.link.BytesReceived(), std::uint64_t{kLengthWordBytes});
        }
        LetBytesArrive();

        // Another seed than the first payload, so bytes left in the buffer from the earlier
        // exchange cannot pass for the new reply.
        const std::vector<std::uint8_t> next = Pattern(kVoiceDictBytes, 8);
        s.sim.QueuePayload(Command::VoiceDict, next);
        EXPECT_EQ(
            s.link.Request(Command::VoiceDict, buffer.data(), kVoiceDictBytes, kVoiceDictBytes),
            kVoiceDictBytes);
        EXPECT_TRUE(buffer.StartsWith(next));
    }
}
