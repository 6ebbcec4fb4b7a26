// Guards the MCAP writer and reader: what is written reads back whole and in order, in every
// chunk layout, and a recording cut short reads up to its last complete chunk.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "record/McapReader.h"
#include "record/McapWriter.h"

namespace {

// Writes recordings with McapWriter and compares what McapReader gives back. One test runs the
// same 200 messages through each chunk layout; another flushes chunks at known places, cuts the
// file at many lengths and works out from the chunk ends how many messages must survive; the last
// covers refused calls and a file of another format. Payload derives a message's bytes from its
// index alone, so the cut test can check content without keeping what it wrote.
struct Written {
    std::uint16_t channel;
    std::uint64_t time;
    std::vector<std::uint8_t> data;
};

// The process id keeps test runs at the same time from writing to each other's files.
std::string TempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() /
            (name + "-" + std::to_string(::getpid()) + ".mcap"))
        .string();
}

// The length wraps at 5000: index 0 is empty, 1 has 37 bytes, 135 has 4995 and 136 has 5032 - 5000
// = 32.
std::vector<std::uint8_t> Payload(std::size_t index) {
    // Sizes from empty to several kilobytes, contents that tell messages apart.
    std::vector<std::uint8_t> data((index * 37) % 5000);
    for (std::size_t i = 0; i < data.size(); ++i) {
        // Each value is repeated three times before it rises by one, wrapping at 256: index 1
        // begins 7, 7, 7, 8.
        data[i] = static_cast<std::uint8_t>(index * 7 + i / 3);
    }
    return data;
}

// The caller passes the reader in so that it can ask about channels, schemas and the end
// afterwards. A file that does not open gives an empty list, and Next also stops at a cut, so the
// list alone does not show that the file was whole.
std::vector<McapReader::Message> ReadAll(const std::string& path, McapReader& reader) {
    std::vector<McapReader::Message> messages;
    if (!reader.Open(path)) {
        return messages;
    }
    McapReader::Message message;
    while (reader.Next(message)) {
        messages.push_back(message);
    }
    return messages;
}

// One set of writer options. The name goes into both the file name and the test's name, so it must
// be unique and made of letters and digits.
struct Layout {
    const char* name;
    std::size_t chunkBytes;
    bool compress;
    bool worker;
};

class McapRoundTrip : public testing::TestWithParam<Layout> {};

TEST_P(McapRoundTrip, EveryMessageReadsBackWithItsChannelTimeAndBytes) {
    const std::string path = TempPath(std::string("roundtrip-") + GetParam().name);
    McapWriter writer;
    McapWriter::Options options;
    options.chunkBytes = GetParam().chunkBytes;
    options.compress = GetParam().compress;
    options.worker = GetParam().worker;
    ASSERT_TRUE(writer.Open(path, "", "test", options));
    const std::uint16_t jsonSchema = writer.AddSchema("example.Thing", "jsonschema", "{}");
    // Schema id 0 is MCAP's way of saying that a channel has no schema.
    const std::uint16_t raw = writer.AddChannel(0, "/raw", "application/octet-stream");
    const std::uint16_t json = writer.AddChannel(jsonSchema, "/json", "json", {{"k", "v"}});
    std::vector<Written> written;
    for (std::size_t i = 0; i < 200; ++i) {
        if (i == 120) {
            // A channel added halfway lands in a later chunk.
            const std::uint16_t late = writer.AddChannel(0, "/late", "application/octet-stream");
            // The channel choice below uses the number 3 directly, so the third channel added must
            // get that id.
            ASSERT_EQ(late, 3);
        }
        // Before 120 the messages alternate between two channels; from there every third goes to
        // the new one: 120 to late, 121 to raw, 122 to json, 123 to late.
        const std::uint16_t channel = i >= 120 && i % 3 == 0 ? 3 : (i % 2 ? raw : json);
        written.push_back({channel, 1'000'000'000ull + i * 1000, Payload(i)});
        ASSERT_TRUE(writer.Write(channel, written.back().time, written.back().data.data(),
                                 written.back().data.size()));
    }
    EXPECT_EQ(writer.MessageCount(), 200u);
    ASSERT_TRUE(writer.Close());

    McapReader reader;
    const std::vector<McapReader::Message> messages = ReadAll(path, reader);
    // Needed beside the message count: it tells a recording that was closed from one that merely
    // stopped.
    EXPECT_TRUE(reader.ReachedDataEnd());
    EXPECT_FALSE(reader.Damaged());
    ASSERT_EQ(messages.size(), written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
        EXPECT_EQ(messages[i].channelId, written[i].channel) << i;
        EXPECT_EQ(messages[i].logTimeNs, written[i].time) << i;
        EXPECT_EQ(messages[i].data, written[i].data) << i;
    }
    ASSERT_NE(reader.FindChannel("/json"), nullptr);
    EXPECT_EQ(reader.FindChannel("/json")->metadata, (McapStringMap{{"k", "v"}}));
    EXPECT_EQ(reader.Schemas().at(jsonSchema).name, "example.Thing");
    std::remove(path.c_str());
}

// 1 << 24 bytes holds all 200 messages, under 200 * 5000 bytes together, in one chunk. The limit
// of 2000 is smaller than the largest payloads, so single messages exceed it too.
INSTANTIATE_TEST_SUITE_P(ChunkLayouts, McapRoundTrip,
                         testing::Values(Layout{"OneChunk", 1 << 24, true, false},
                                         Layout{"ManySmallChunks", 2000, true, false},
                                         Layout{"Uncompressed", 20000, false, false},
                                         Layout{"ChunksWrittenByAWorker", 2000, true, true}),
                         [](const auto& layout) { return std::string(layout.param.name); });

TEST(McapCutRecording, ReadsUpToItsLastCompleteChunkAtAnyCut) {
    const std::string path = TempPath("cut-source");
    McapWriter writer;
    McapWriter::Options options;
    options.chunkBytes = 1 << 24;  // chunks end only where the test flushes them
    ASSERT_TRUE(writer.Open(path, "", "test", options));
    const std::uint16_t channel = writer.AddChannel(0, "/raw", "application/octet-stream");
    // (file size after a chunk, messages written up to it)
    std::vector<std::pair<std::uint64_t, std::size_t>> chunkEnds;
    // Runs on across the chunks, up to 30, and serves as payload index and as time.
    std::size_t count = 0;
    for (int chunk = 0; chunk < 6; ++chunk) {
        for (int i = 0; i < 5; ++i, ++count) {
            const std::vector<std::uint8_t> data = Payload(count);
            ASSERT_TRUE(writer.Write(channel, count, data.data(), data.size()));
        }
        ASSERT_TRUE(writer.FlushChunk());
        // Taken after the flush, so the size includes the chunk's message index: the first entry
        // pairs with 5 messages, the last with 30.
        chunkEnds.emplace_back(writer.FileBytes(), count);
    }
    ASSERT_TRUE(writer.Close());

    std::ifstream in(path, std::ios::binary);
    const std::vector<char> whole((std::istreambuf_iterator<char>(in)), {});
    const std::string cutPath = TempPath("cut");
    // Starts at 0, an empty file that does not open, and stays below the end of the last chunk, so
    // what Close wrote is never included and the data end is never reached.
    for (std::size_t cut = 0; cut < chunkEnds.back().first; cut += 97) {
        std::ofstream(cutPath, std::ios::binary | std::ios::trunc)
            .write(whole.data(), static_cast<std::streamsize>(cut));
        // A chunk counts once its own record is whole; its message index (one channel, five
        // entries: 9 + 2 + 4 + 5 * 16 bytes) follows it.
        constexpr std::uint64_t kIndexBytes = 95;
        std::size_t expected = 0;
        for (const auto& [end, messages] : chunkEnds) {
            // The ends rise, so the last chunk that fits decides. A chunk ending at 10000 would
            // count from a cut at 9905 on.
            expected = end - kIndexBytes <= cut ? messages : expected;
        }
        McapReader reader;
        const std::vector<McapReader::Message> messages = ReadAll(cutPath, reader);
        ASSERT_EQ(messages.size(), expected) << "cut at " << cut;
        for (std::size_t i = 0; i < messages.size(); ++i) {
            // What survives is a run from the first message on, so position and payload index
            // agree.
            EXPECT_EQ(messages[i].data, Payload(i)) << "cut at " << cut;
        }
        EXPECT_FALSE(reader.ReachedDataEnd());
    }
    std::remove(cutPath.c_str());
    std::remove(path.c_str());
}

TEST(McapFailures, AreResultsNotSurprises) {
    McapWriter writer;
    EXPECT_FALSE(writer.Open("/nonexistent-folder/x.mcap", "", "test"));
    // With no file open, adding a channel gives 0, which is no valid channel id here, and writing
    // returns false.
    EXPECT_EQ(writer.AddChannel(0, "/raw", "application/octet-stream"), 0);
    const std::uint8_t byte = 0;
    EXPECT_FALSE(writer.Write(1, 0, &byte, 1));

    const std::string path = TempPath("failures");
    ASSERT_TRUE(writer.Open(path, "", "test"));
    EXPECT_FALSE(writer.Write(7, 0, &byte, 1)) << "a channel that was never added";
    ASSERT_TRUE(writer.Close());
    EXPECT_FALSE(writer.Close()) << "closing twice";

    McapReader reader;
    // A recording without messages is still valid: it opens, the first Next finds nothing, and the
    // end counts as reached.
    EXPECT_TRUE(reader.Open(path));
    McapReader::Message message;
    EXPECT_FALSE(reader.Next(message));
    EXPECT_TRUE(reader.ReachedDataEnd());

    std::ofstream(path, std::ios::binary | std::ios::trunc) << "RIFF not an mcap file";
    // An MCAP file starts with fixed magic bytes, so other content is refused at Open, even by a
    // reader that has just read a good file.
    EXPECT_FALSE(reader.Open(path));
    std::remove(path.c_str());
}

}  // namespace
