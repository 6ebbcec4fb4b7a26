// Guards how a recording takes its file: written beside it and given its name once it has
// started, so a file it replaces stays whole until then and a start that fails leaves the
// folder as it was; what it cannot make or may not replace is refused with the reason.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "record/McapReader.h"
#include "record/McapWriter.h"
#include "record/SessionRecorder.h"
#include "tests/support/FileSizeLimit.h"

namespace fs = std::filesystem;

namespace {

// Opens recordings over existing, new and unsuitable targets in a scratch folder and compares the
// folder before and after. Open writes to a second file beside the target, PutInPlace gives that
// file the target's name, and later messages go on into it until Close. The old content is plain
// text, so a target that reads back as a recording has been replaced.
const std::string kOld = "an earlier recording";

// A file that cannot be opened gives an empty text, which never equals the old content.
std::string Content(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Directory order is unspecified, so the names are sorted to make two listings comparable.
std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Gives 0 for a file that does not open as well as for one without messages, so only a count above
// 0 proves a readable recording.
std::size_t MessagesIn(const std::string& path) {
    McapReader reader;
    if (!reader.Open(path)) {
        return 0;
    }
    std::size_t messages = 0;
    McapReader::Message message;
    while (reader.Next(message)) {
        ++messages;
    }
    return messages;
}

class McapFileReplace : public testing::Test {
protected:
    void SetUp() override {
        std::string folder = (fs::temp_directory_path() / "mcap-replace-XXXXXX").string();
        // mkdtemp writes the name it chose over the X's in this string, so the folder is taken
        // from it only afterwards.
        ASSERT_NE(::mkdtemp(folder.data()), nullptr);
        m_folder = folder;
    }
    void TearDown() override {
        // With an error code, a failed clean-up does not throw out of TearDown.
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }
    [[nodiscard]] std::string PathOf(const char* name) const { return (m_folder / name).string(); }

    fs::path m_folder;
};

}  // namespace

TEST_F(McapFileReplace, AFileBeingReplacedStaysWholeUntilTheRecordingHasStarted) {
    const std::string target = PathOf("old.mcap");
    const std::string link = PathOf("link.mcap");
    fs::create_symlink(target, link);
    // Straight, and through a link that then names the new recording.
    for (const std::string& path : {target, link}) {
        SCOPED_TRACE(path);
        // Written anew on each pass, since the first pass leaves a recording under this name.
        std::ofstream(target) << kOld;
        // A mode that new files do not get under the usual umask, so finding it at the end shows
        // it was carried over from the replaced file.
        ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
        const std::vector<std::string> before = FilesIn(m_folder);

        McapWriter writer;
        ASSERT_TRUE(writer.Open(path, "", "test"));
        const std::uint16_t channel = writer.AddChannel(0, "/raw", "application/octet-stream");
        EXPECT_EQ(Content(target), kOld) << "replaced before it started";
        EXPECT_EQ(FilesIn(m_folder).size(), before.size() + 1) << "written beside it";

        ASSERT_TRUE(writer.PutInPlace());
        // The extra file is gone because it took the target's name. The link must still be a link:
        // the file it leads to is replaced, not the link itself.
        EXPECT_EQ(FilesIn(m_folder), before);
        EXPECT_TRUE(fs::is_symlink(link));
        const std::uint8_t byte = 7;
        ASSERT_TRUE(writer.Write(channel, 1, &byte, 1));
        ASSERT_TRUE(writer.Close());
        EXPECT_EQ(MessagesIn(target), 1u);
        EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
            << "the replaced file's permissions";
    }
}

// The new file is written beside the target, so a full disk stops it there: the old one stays
// whole.
TEST_F(McapFileReplace, AStartThatFailsLeavesTheFolderAsItWas) {
    const std::string existing = PathOf("old.mcap");
    std::ofstream(existing) << kOld;
    // An existing file must keep its content, and a new name must leave nothing behind.
    for (const std::string& path : {existing, PathOf("new.mcap")}) {
        SCOPED_TRACE(path);
        const std::vector<std::string> before = FilesIn(m_folder);
        // Declared outside the block that holds the limit, so its reason can still be asked for
        // after the failed start.
        SessionRecorder recorder;
        {
            const FileSizeLimit full(256);  // the header, not the channels
            ASSERT_TRUE(full.Applied());
            EXPECT_FALSE(recorder.Open(path, "127.0.0.1"));
        }
        EXPECT_EQ(recorder.FailureReason(), "file too large");
        EXPECT_FALSE(recorder.IsOpen());
        EXPECT_EQ(FilesIn(m_folder), before);
        EXPECT_EQ(Content(existing), kOld);
    }
}

TEST_F(McapFileReplace, WhatCannotBeMadeOrMayNotBeReplacedIsRefusedWithTheReason) {
    std::ofstream(PathOf("existing.mcap")) << kOld;
    ASSERT_EQ(::mkfifo(PathOf("fifo").c_str(), 0600), 0);
    // Leads to nothing and is refused, while a link to a regular file is followed, as the first
    // test shows.
    fs::create_symlink(PathOf("nowhere"), PathOf("dangling.mcap"));
    fs::create_directory(PathOf("folder"));
    // Replacing is switched off in the last case alone; the first test opens over an existing file
    // without options and succeeds.
    const struct {
        std::string path;
        bool replace;
        const char* reason;
    } cases[] = {
        {PathOf("missing/x.mcap"), true, "no such file or directory"},
        {PathOf("folder"), true, "is a directory"},
        {PathOf("fifo"), true, "not a regular file"},
        {PathOf("dangling.mcap"), true, "not a regular file"},
        {PathOf("existing.mcap"), false, "file exists"},
    };
    const std::vector<std::string> before = FilesIn(m_folder);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        McapWriter writer;
        McapWriter::Options options;
        options.replace = c.replace;
        EXPECT_FALSE(writer.Open(c.path, "", "test", options));
        EXPECT_FALSE(writer.IsOpen());
        EXPECT_TRUE(writer.Failed());
        EXPECT_EQ(writer.FailureReason(), c.reason);
        // Checked after each refusal, so that no half-made file stays beside the target.
        EXPECT_EQ(FilesIn(m_folder), before);
    }
    EXPECT_EQ(Content(PathOf("existing.mcap")), kOld);

    // The same writer opened again starts afresh.
    McapWriter writer;
    EXPECT_FALSE(writer.Open(PathOf("folder"), "", "test"));
    // The refusal just before must not stick: a successful Open clears the failure.
    ASSERT_TRUE(writer.Open(PathOf("later.mcap"), "", "test"));
    EXPECT_FALSE(writer.Failed());
    EXPECT_TRUE(writer.Close());
}
