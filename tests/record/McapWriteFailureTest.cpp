// Guards the MCAP writer on a disk that fills up: the first failed write ends the writing, says
// why, tries no write after it, and leaves a file that reads whole up to its last chunk.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "record/McapReader.h"
#include "record/McapWriter.h"
#include "tests/support/FileSizeLimit.h"

namespace {

std::string TempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() /
            (name + "-" + std::to_string(::getpid()) + ".mcap"))
        .string();
}

std::uint64_t SizeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

std::vector<std::uint8_t> Payload(std::size_t index) {
    std::vector<std::uint8_t> data(300 + index % 200);
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<std::uint8_t>(index * 11 + i);
    }
    return data;
}

struct Case {
    const char* name;
    bool worker;
};

class McapFullDisk : public testing::TestWithParam<Case> {};

TEST_P(McapFullDisk, TheFirstFailedWriteEndsTheFileAtItsLastWholeChunk) {
    const std::string path = TempPath(std::string("full-") + GetParam().name);
    constexpr std::uint64_t kLimit = 20000;  // bytes the file may reach
    McapWriter writer;
    McapWriter::Options options;
    options.chunkBytes = 3000;
    options.compress = false;  // sizes that reach the limit after a few chunks
    options.worker = GetParam().worker;
    std::vector<std::vector<std::uint8_t>> written;
    {
        const FileSizeLimit limit(kLimit);
        ASSERT_TRUE(writer.Open(path, "", "test", options));
        const std::uint16_t channel = writer.AddChannel(0, "/raw", "application/octet-stream");
        // The worker's chunks wait in a short queue, so a failure shows within a few of them.
        for (std::size_t i = 0; i < 2000 && !writer.Failed(); ++i) {
            written.push_back(Payload(i));
            if (!writer.Write(channel, 1000 + i, written.back().data(), written.back().size())) {
                break;
            }
        }
        ASSERT_TRUE(writer.Failed());
        EXPECT_EQ(writer.FailureReason(), "file too large");
        const std::uint64_t sizeAtFailure = SizeOf(path);

        // Nothing more is written: not the chunk being filled, not the summary.
        EXPECT_FALSE(writer.Write(channel, 5000, written[0].data(), written[0].size()));
        EXPECT_FALSE(writer.FlushChunk());
        EXPECT_FALSE(writer.Close());
        EXPECT_EQ(SizeOf(path), sizeAtFailure);
        EXPECT_EQ(writer.FileBytes(), sizeAtFailure);
        EXPECT_LE(sizeAtFailure, kLimit);
    }

    McapReader reader;
    ASSERT_TRUE(reader.Open(path));
    std::vector<McapReader::Message> messages;
    McapReader::Message message;
    while (reader.Next(message)) {
        messages.push_back(message);
    }
    EXPECT_FALSE(reader.Damaged()) << "a part of a record was left after the last whole one";
    EXPECT_FALSE(reader.ReachedDataEnd());
    ASSERT_GT(messages.size(), 0u);
    ASSERT_LT(messages.size(), written.size());
    for (std::size_t i = 0; i < messages.size(); ++i) {
        EXPECT_EQ(messages[i].data, written[i]) << i;
    }
    std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Writers, McapFullDisk,
                         testing::Values(Case{"OnTheCallersThread", false},
                                         Case{"OnItsWorker", true}),
                         [](const auto& c) { return std::string(c.param.name); });

}  // namespace
