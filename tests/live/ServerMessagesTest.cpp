// Guards what the live server sends: the protocol's texts and frame, and channels that match the
// session recording's.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "live/ServerMessages.h"
#include "record/McapReader.h"
#include "record/SessionChannels.h"
#include "record/SessionRecorder.h"

namespace {

// The bytes within each input differ, so a wrong order shows: 0x04030201 must come out as 01 02 03
// 04. The 13 bytes are 1 of opcode, 4 of subscription id and 8 of time.
TEST(MessageDataFrame, HeaderIsOpcodeSubscriptionAndTimeLittleEndian) {
    const MessageDataHeader header = MessageDataFrameHeader(0x04030201u, 0x0807060504030201ull);
    const MessageDataHeader expected = {0x01, 0x01, 0x02, 0x03, 0x04, 0x01, 0x02,
                                        0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    EXPECT_EQ(header, expected);
}

// Whole strings are compared, so key order and spacing count too. An empty session id or schema
// encoding leaves its key out, while an empty schema name or schema stays as an empty string.
// Quotes inside a value are escaped, and the picture flag does not appear in the text.
TEST(ServerTexts, MatchTheProtocolsShapes) {
    const struct {
        std::string actual, expected;
    } cases[] = {
        {ServerInfoText("Korvalis", ""),
         R"({"op":"serverInfo","name":"Korvalis","capabilities":[]})"},
        {ServerInfoText("Korvalis", "1675789422160"),
         R"({"op":"serverInfo","name":"Korvalis","capabilities":[],"sessionId":"1675789422160"})"},
        {AdvertiseText({{1, "foo", "protobuf", "ExampleMsg", "ZXhhbXBsZSBkYXRh", "", false}}),
         R"({"op":"advertise","channels":[{"id":1,"topic":"foo","encoding":"protobuf",)"
         R"("schemaName":"ExampleMsg","schema":"ZXhhbXBsZSBkYXRh"}]})"},
        {AdvertiseText({{2, "/a\"b", "json", "x.Y", R"({"type":"object"})", "jsonschema", true},
                        {3, "/raw", "application/octet-stream", "", "", "", false}}),
         R"({"op":"advertise","channels":[{"id":2,"topic":"/a\"b","encoding":"json",)"
         R"("schemaName":"x.Y","schema":"{\"type\":\"object\"}","schemaEncoding":"jsonschema"},)"
         R"({"id":3,"topic":"/raw","encoding":"application/octet-stream","schemaName":"",)"
         R"("schema":""}]})"},
        {UnadvertiseText({1, 2}), R"({"op":"unadvertise","channelIds":[1,2]})"},
        {StatusText(StatusLevel::Info, "Some info"),
         R"({"op":"status","level":0,"message":"Some info"})"},
        {StatusText(StatusLevel::Error, "bad \"op\""),
         R"({"op":"status","level":2,"message":"bad \"op\""})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.actual, c.expected);
    }
}

// The reference is a recording opened and closed without adding a message; its channels and
// schemas are read back and compared with the live list.
TEST(SessionLiveChannels, AreTheRecordingsChannelsWithTheirSchemas) {
    // The process id keeps test processes that run at the same time off each other's file.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("live-channels-" + std::to_string(::getpid()) + ".mcap"))
                                 .string();
    SessionRecorder recorder;
    ASSERT_TRUE(recorder.Open(path, "127.0.0.1"));
    ASSERT_TRUE(recorder.Close());
    McapReader reader;
    ASSERT_TRUE(reader.Open(path));
    McapReader::Message message;
    while (reader.Next(message)) {
    }

    const std::vector<LiveChannel> live = SessionLiveChannels();
    ASSERT_EQ(live.size(), reader.Channels().size());
    std::set<std::uint32_t> ids;
    for (const LiveChannel& channel : live) {
        SCOPED_TRACE(channel.topic);
        EXPECT_TRUE(ids.insert(channel.id).second);
        const McapReader::Channel* recorded = reader.FindChannel(channel.topic);
        // Ends the test on a missing topic, since the lines below read through the pointer.
        ASSERT_NE(recorded, nullptr);
        EXPECT_EQ(channel.encoding, recorded->encoding);
        // Schema id 0 is MCAP's mark for a channel without a schema; the live channel must then
        // have none either, and the lookup below is skipped.
        if (recorded->schemaId == 0) {
            EXPECT_EQ(channel.schemaName, "");
            EXPECT_EQ(channel.schema, "");
            continue;
        }
        const McapReader::Schema& schema = reader.Schemas().at(recorded->schemaId);
        EXPECT_EQ(channel.schemaName, schema.name);
        EXPECT_EQ(channel.schemaEncoding, schema.encoding);
        EXPECT_EQ(channel.schema, schema.data);
        // rfind with position 0 can match only at the start, so this is a prefix test:
        // "/camera/image" passes and "/events/log" does not.
        const bool picture =
            channel.topic.rfind("/camera/", 0) == 0 || channel.topic.rfind("/colormap/", 0) == 0;
        EXPECT_EQ(channel.picture, picture);
    }
    // kLog also serves as an index into the live list, so the log channel must keep its place
    // there.
    EXPECT_EQ(SessionLiveChannelId(SessionChannel::kLog), live[SessionChannel::kLog].id);
    std::filesystem::remove(path);
}

}  // namespace
