// Guards the session recording: replies kept byte for byte on their command's channel, decoded
// channels in the JSON the viewer's schemas describe, and the text helpers they are built from.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "link/Protocol.h"
#include "record/JsonText.h"
#include "record/McapReader.h"
#include "record/SessionChannels.h"
#include "record/SessionRecorder.h"

namespace {

// Checks the JSON and Base64 helpers against fixed strings, then the recorder from end to end: it
// records to a temporary file, closes it, and reads it back with McapReader. One test compares the
// payloads with literal JSON, grouped by topic; another compares them with what the shared
// encoders return, grouped by channel id. The Record calls belong between Open and Close, and
// Close must succeed before the file is read. The process id in the file name keeps test runs at
// the same time apart, and each test that completes a recording removes its file at the end.
std::string TempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() /
            (name + "-" + std::to_string(::getpid()) + ".mcap"))
        .string();
}

// Turns a payload into a string so that it can be searched and printed on failure. The iterator
// pair keeps zero bytes, where a C string would stop at the first.
std::string Text(const std::vector<std::uint8_t>& data) {
    return std::string(data.begin(), data.end());
}

// Messages by topic, in file order.
std::map<std::string, std::vector<McapReader::Message>> ReadByTopic(const std::string& path) {
    std::map<std::string, std::vector<McapReader::Message>> byTopic;
    McapReader reader;
    // An unreadable file gives an empty map, which the callers' size checks then report.
    if (!reader.Open(path)) {
        return byTopic;
    }
    McapReader::Message message;
    while (reader.Next(message)) {
        // The at() call throws for a message whose channel was never declared, which fails the
        // test. The message is copied into the list, because the loop reuses the same object for
        // the next one.
        byTopic[reader.Channels().at(message.channelId).topic].push_back(message);
    }
    return byTopic;
}

TEST(JsonText, QuotesEscapesAndReplacesWhatJsonCannotHold) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain", "\"plain\""},
        {"a \"b\" \\c", "\"a \\\"b\\\" \\\\c\""},
        {"tab\tnew\nline\x01", "\"tab\\tnew\\nline\\u0001\""},
        {"caf\xC3\xA9", "\"caf\xC3\xA9\""},                  // valid UTF-8 stays
        {"bad\xFF\xC3", "\"bad\xEF\xBF\xBD\xEF\xBF\xBD\""},  // invalid bytes become U+FFFD
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JsonQuoted(c.in), c.out) << c.in;
    }
}

// Lengths 0 to 6 reach every remainder of three twice or more: one byte left over is padded with
// two signs, two bytes with one, and none with no padding.
TEST(JsonText, Base64MatchesTheStandardVectors) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(Base64(reinterpret_cast<const std::uint8_t*>(in.data()), in.size()), out);
    }
    // The nanoseconds are split at 10^9: the quotient is 1700000123 and the rest is 7, written as
    // a plain number without leading zeros.
    EXPECT_EQ(JsonTime(1'700'000'123'000'000'007ull), R"({"sec":1700000123,"nsec":7})");
}

TEST(SessionRecorder, KeepsRepliesAsReceivedAndDecodedChannelsAsShown) {
    const std::string path = TempPath("session");
    SessionRecorder recorder;
    ASSERT_TRUE(recorder.Open(path, "127.0.0.1"));
    const std::uint64_t t0 = 1'700'000'000'000'000'000ull;

    // The first four bytes are the length of the body after them. They must survive on the reply
    // channel, but must not reach the picture, which is recorded from offset 4.
    std::vector<std::uint8_t> reply = {4, 0, 0, 0, 0xFF, 0xD8, 0xFF, 0xD9};
    recorder.RecordReply(Command::Jpeg, reply.data(), reply.size(), t0);
    recorder.RecordJpegPicture(reply.data() + 4, 4, t0);

    FrameBuffer frame{};
    for (std::size_t i = 0; i < frame.size(); ++i) {
        frame[i] = static_cast<std::uint8_t>(i / kFrameRowBytes);  // each row its own value
    }
    recorder.RecordPicture(frame, t0 + 1);
    ColorDetectMap map{};
    map[0] = 0x01;  // channel 0 at the first cell
    map[1] = 0x80;  // channel 7 at the second
    recorder.RecordColorMaps(map, t0 + 2);
    recorder.RecordLogLine("Connected to '127.0.0.1'", LogLevel::Info, {}, t0 + 3);
    // The fields make this line produce two messages, one on the log and one on the event record
    // channel. The negative code shows that the values keep their sign.
    recorder.RecordLogLine("Event \"x\"", LogLevel::Info, {{"sequence", 5}, {"event_code", -2}},
                           t0 + 4);
    recorder.RecordMoods({"Happy\t50", "Sad\t10"}, t0 + 5);
    recorder.RecordVoiceCommand("Voice: sit", t0 + 6);
    recorder.RecordDictionary({"sit", "stand"}, t0 + 7);
    const std::uint8_t pcm[4] = {1, 2, 3, 4};
    recorder.RecordSound(pcm, sizeof(pcm), t0 + 8);
    ASSERT_TRUE(recorder.Close());

    // Not const, because operator[] is used below: it yields an empty list for a missing topic, so
    // a size check fails cleanly, while at(0) on such a list throws.
    auto byTopic = ReadByTopic(path);
    ASSERT_EQ(byTopic["/robot/reply/jpeg"].size(), 1u);
    EXPECT_EQ(byTopic["/robot/reply/jpeg"][0].data, reply);
    EXPECT_EQ(byTopic["/robot/reply/jpeg"][0].logTimeNs, t0);
    // "/9j/2Q==" is FF D8 FF D9 in Base64, the body without its length.
    EXPECT_EQ(Text(byTopic["/camera/compressed"].at(0).data),
              R"({"timestamp":{"sec":1700000000,"nsec":0},"frame_id":"camera","format":"jpeg",)"
              R"("data":"/9j/2Q=="})");

    // The picture is written top row first: the frame's last stored row leads the data.
    const std::string picture = Text(byTopic["/camera/image"].at(0).data);
    std::vector<std::uint8_t> topRows(kFrameRowBytes * 2);
    // Every stored row holds its own index, so the row that must come first is filled with 143,
    // the last index of 144 rows.
    std::fill_n(topRows.begin(), kFrameRowBytes, kFrameHeight - 1);
    std::fill_n(topRows.begin() + kFrameRowBytes, kFrameRowBytes, kFrameHeight - 2);
    EXPECT_NE(picture.find(R"("width":176,"height":144,"encoding":"bgr8","step":528,"data":")" +
                           Base64(topRows.data(), topRows.size()).substr(0, 700)),
              std::string::npos);

    int mapChannels = 0;
    for (const auto& [topic, messages] : byTopic) {
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        if (topic.rfind("/colormap/", 0) == 0) {
            ++mapChannels;
            EXPECT_EQ(messages.size(), 1u) << topic;
        }
    }
    // Only channels 0 and 7 have a cell set, yet all eight topics get a message: a map with
    // nothing in it is recorded too.
    EXPECT_EQ(mapChannels, 8);

    ASSERT_EQ(byTopic["/events/log"].size(), 2u);
    EXPECT_NE(Text(byTopic["/events/log"][1].data).find(R"("message":"Event \"x\"")"),
              std::string::npos);
    ASSERT_EQ(byTopic["/events/record"].size(), 1u) << "a line without fields adds no record";
    EXPECT_EQ(Text(byTopic["/events/record"][0].data),
              R"({"timestamp":{"sec":1700000000,"nsec":4},"sequence":5,"event_code":-2})");
    EXPECT_NE(Text(byTopic["/moods"].at(0).data).find(R"("lines":["Happy\t50","Sad\t10"])"),
              std::string::npos);
    EXPECT_NE(Text(byTopic["/voice/commands"].at(0).data).find(R"("line":"Voice: sit")"),
              std::string::npos);
    EXPECT_NE(Text(byTopic["/audio/pcm"].at(0).data).find(R"("data":"AQIDBA==")"),
              std::string::npos);
    std::remove(path.c_str());
}

// The live view advertises the same table and sends the same encoders' payloads, so a layout
// made for a recording works live.
TEST(SessionRecorder, DeclaresTheSharedChannelTableAndWritesItsEncodersPayloads) {
    const std::string path = TempPath("shared-table");
    SessionRecorder recorder;
    ASSERT_TRUE(recorder.Open(path, "10.0.0.7"));
    const std::uint64_t t = 1'700'000'000'123'456'789ull;
    FrameBuffer frame{};
    frame[3] = 9;
    ColorDetectMap map{};
    map[2] = 0x05;
    // No real picture or sound: the same three bytes serve as reply, picture and PCM, since this
    // test compares only what is stored with what the encoders return.
    const std::uint8_t bytes[] = {1, 2, 3};
    recorder.RecordReply(Command::SemData, bytes, sizeof(bytes), t);
    recorder.RecordJpegPicture(bytes, sizeof(bytes), t);
    recorder.RecordPicture(frame, t);
    recorder.RecordColorMaps(map, t);
    recorder.RecordLogLine("line", LogLevel::Warning, {{"level", 3}}, t);
    recorder.RecordMoods({"Happy\t1"}, t);
    recorder.RecordVoiceCommand("sit", t);
    recorder.RecordDictionary({"a", "b"}, t);
    recorder.RecordSound(bytes, sizeof(bytes), t);
    ASSERT_TRUE(recorder.Close());

    McapReader reader;
    ASSERT_TRUE(reader.Open(path));
    std::map<std::uint16_t, std::vector<std::string>> byChannel;
    McapReader::Message message;
    while (reader.Next(message)) {
        byChannel[message.channelId].push_back(Text(message.data));
    }
    const std::vector<SessionChannelInfo>& table = SessionChannels();
    // The table and the file's channels are walked side by side below, so a difference in count
    // has to stop the test here, before the iterator could run past the end.
    ASSERT_EQ(reader.Channels().size(), table.size());
    // A slot left empty means that nothing was recorded on that channel, as for the replies to
    // commands other than SemData.
    std::vector<std::string> expected(table.size());
    expected[ReplyChannelIndex(Command::SemData)] = Text({1, 2, 3});
    expected[SessionChannel::kCompressedImage] = JpegPictureMessage(bytes, sizeof(bytes), t);
    expected[SessionChannel::kImage] = PictureMessage(frame, t);
    for (std::size_t i = 0; i < kColorChannels.size(); ++i) {
        // The color maps fill consecutive slots from kFirstColorMap on, one for each color
        // channel.
        expected[SessionChannel::kFirstColorMap + i] = ColorMapMessage(map, i, t);
    }
    expected[SessionChannel::kLog] = LogLineMessage("line", LogLevel::Warning, t);
    // Comes from the same RecordLogLine call as the log entry above, through its one field.
    expected[SessionChannel::kEventRecord] = EventRecordMessage({{"level", 3}}, t);
    expected[SessionChannel::kMoods] = LinesMessage({"Happy\t1"}, t);
    expected[SessionChannel::kVoiceCommands] = VoiceCommandMessage("sit", t);
    expected[SessionChannel::kDictionary] = LinesMessage({"a", "b"}, t);
    expected[SessionChannel::kSound] = SoundMessage(bytes, sizeof(bytes), t);

    auto channel = reader.Channels().begin();  // in id order, the order they were declared
    for (std::size_t i = 0; i < table.size(); ++i, ++channel) {
        // Adds the topic to every failure message of this round.
        SCOPED_TRACE(table[i].topic);
        EXPECT_EQ(channel->second.topic, table[i].topic);
        EXPECT_EQ(channel->second.encoding, table[i].messageEncoding);
        McapStringMap metadata(table[i].metadata.begin(), table[i].metadata.end());
        // A raw reply channel also names the robot it came from, by the address given to Open.
        if (table[i].rawReply) {
            metadata.emplace_back("robot", "10.0.0.7");
        }
        EXPECT_EQ(channel->second.metadata, metadata);
        // Id 0 marks a channel without a schema, so there is no schema record to look up.
        if (table[i].schemaName.empty()) {
            EXPECT_EQ(channel->second.schemaId, 0u);
        } else {
            const McapReader::Schema& schema = reader.Schemas().at(channel->second.schemaId);
            EXPECT_EQ(schema.name, table[i].schemaName);
            EXPECT_EQ(schema.data, table[i].schema);
        }
        // For a silent channel operator[] creates an empty list, which is what the check below
        // expects.
        const std::vector<std::string>& written = byChannel[channel->first];
        if (expected[i].empty()) {
            EXPECT_TRUE(written.empty());
        } else {
            // Compared as a whole list, so a second message on the channel fails as surely as a
            // wrong payload.
            EXPECT_EQ(written, std::vector<std::string>{expected[i]});
        }
    }
    // Channels of one schema share its record.
    EXPECT_EQ(reader.Schemas().size(), 7u);
    std::remove(path.c_str());
}

// The Record calls on a closed recorder only have to return without harm. Close then reports false
// because there was no recording to finish, and Open does the same for a folder that doesn't
// exist.
TEST(SessionRecorder, NothingIsWrittenWhenItIsNotOpen) {
    SessionRecorder recorder;
    const std::uint8_t byte = 0;
    recorder.RecordReply(Command::Jpeg, &byte, 1, 1);
    recorder.RecordSound(&byte, 1, 1);
    EXPECT_FALSE(recorder.IsOpen());
    EXPECT_FALSE(recorder.Close());
    EXPECT_FALSE(recorder.Open("/nonexistent-folder/x.mcap", "127.0.0.1"));
}

}  // namespace
