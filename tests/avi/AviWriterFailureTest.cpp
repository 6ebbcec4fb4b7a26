// Guards recordings that end badly: a write that fails for lack of room (file size limit in a
// child process) at any byte, from the headers to the closing indexes, is reported and leaves
// a file that plays cleanly; so does a writer killed mid-recording.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <set>
#include <thread>
#include <tuple>

#include "AviLayout.h"
#include "AviTestTools.h"
#include "avi/AviWriter.h"

namespace {

constexpr int kWidth = 176;
constexpr int kHeight = 144;
constexpr std::uint64_t kChunkBytes = 8 + kWidth * kHeight * 3;

const CompressorChooser kFullFrames = [] {
    return std::optional(CompressorChoice{CompressorChoice::Kind::FullFrames, 75});
};

// Where the first chunk of a video-only full-frame recording starts.
std::uint64_t FirstChunkOffset(const std::string& path) {
    AviWriter writer;
    if (!writer.Create(path, 480, kWidth, kHeight, false, kFullFrames)) {
        return 0;
    }
    EXPECT_TRUE(writer.Close());
    std::string error;
    const AviLayout layout = ReadAviLayout(path, &error);
    return error.empty() ? layout.riffs.front().moviFourcc + 4 : 0;
}

struct RoomCase {
    const char* name;
    std::uint64_t slackBytes;  // room after the fifth frame
    bool indexesFit;
};

// Five frames fit; the sixth is cut off part way. The indexes of five frames take 160 bytes.
const RoomCase kRoomCases[] = {
    {"NoRoomForTheIndexes", 100, false},
    {"RoomForTheIndexes", 4000, true},
};

class AviWriterOutOfRoom : public testing::TestWithParam<RoomCase> {
protected:
    TempDir m_dir;
};

TEST_P(AviWriterOutOfRoom, FailedFrameEndsAFileThatPlaysUpToItsLastFrame) {
    const std::string path = m_dir.File("full.avi");
    const std::uint64_t firstChunk = FirstChunkOffset(path);
    ASSERT_GT(firstChunk, 0U);
    const std::uint64_t limit = firstChunk + 5 * kChunkBytes + GetParam().slackBytes;
    std::vector<std::vector<std::uint8_t>> pictures;
    for (int i = 0; i < 8; ++i) {
        pictures.push_back(TestPicture(kWidth, kHeight, i));
    }

    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        std::signal(SIGXFSZ, SIG_IGN);  // writes past the limit then fail with EFBIG
        const rlimit fileSize{limit, limit};
        AviWriter writer;
        int result[4] = {0, 0, 0, 0};
        if (setrlimit(RLIMIT_FSIZE, &fileSize) == 0 &&
            writer.Create(path, 480, kWidth, kHeight, false, kFullFrames)) {
            for (const auto& picture : pictures) {
                if (!writer.WriteVideo(picture.data())) {
                    result[1] = 1;  // a write failed, as it should
                    break;
                }
            }
            result[0] = writer.VideoCount();
            result[3] = writer.Close() ? 1 : 0;
            result[2] = 1;
        }
        const bool sent = write(pipeFds[1], result, sizeof result) == sizeof result;
        _exit(sent ? 0 : 1);
    }
    close(pipeFds[1]);
    int result[4] = {-1, 0, 0, -1};
    const bool got = read(pipeFds[0], result, sizeof result) == sizeof result;
    close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(got && WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(result[2], 1) << "the child could not start its recording";
    EXPECT_EQ(result[1], 1) << "no write failed";
    ASSERT_EQ(result[0], 5);
    EXPECT_EQ(result[3], 0) << "Close reported a recording that lost a frame as complete";

    EXPECT_EQ(CheckAviLayout(path, GetParam().indexesFit), "");
    EXPECT_EQ(CountPackets(path), (std::vector<long>{5}));
    EXPECT_EQ(DecodeErrors(path), "");
    EXPECT_TRUE(DecodeFrame(path, 4) == TopDown(pictures[4], kWidth, kHeight));
}

INSTANTIATE_TEST_SUITE_P(FileSizeLimit, AviWriterOutOfRoom, testing::ValuesIn(kRoomCases),
                         [](const testing::TestParamInfo<RoomCase>& param) {
                             return std::string(param.param.name);
                         });

// Runs body in a child process whose files cannot grow past limitBytes (a write there fails
// with EFBIG, as on a full disk); body fills the ints the parent gets back. False when the
// child did not report.
bool RunWithFileSizeLimit(std::uint64_t limitBytes, std::size_t count,
                          const std::function<void(int* out)>& body, std::vector<int>* out) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        return false;
    }
    const pid_t child = fork();
    if (child < 0) {
        return false;
    }
    if (child == 0) {
        close(pipeFds[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        std::vector<int> result(count, -1);
        const rlimit fileSize{limitBytes, limitBytes};
        if (setrlimit(RLIMIT_FSIZE, &fileSize) == 0) {
            body(result.data());
        }
        const auto bytes = static_cast<ssize_t>(count * sizeof(int));
        _exit(write(pipeFds[1], result.data(), count * sizeof(int)) == bytes ? 0 : 1);
    }
    close(pipeFds[1]);
    out->assign(count, -1);
    const auto bytes = static_cast<ssize_t>(count * sizeof(int));
    const bool got = read(pipeFds[0], out->data(), count * sizeof(int)) == bytes;
    close(pipeFds[0]);
    int status = 0;
    return waitpid(child, &status, 0) == child && got && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A short recording with a chunk of every kind: two sound blocks, then three small frames (the
// frames last: their writes, on the writer's thread, then land in a fixed order). What each
// step returned goes into out.
enum SweepResult { kCreated, kSoundWritten, kFramesHandedOver, kClosed, kVideoCount, kAudioCount };
constexpr int kSweepWidth = 32;
constexpr int kSweepHeight = 16;

void RecordSweepScript(const std::string& path, int* out) {
    AviWriter writer;
    out[kCreated] = writer.Create(path, 610, kSweepWidth, kSweepHeight, true, kFullFrames) ? 1 : 0;
    if (out[kCreated] == 0) {
        return;
    }
    // As the capture does: the first failed write ends the recording.
    bool failed = false;
    out[kSoundWritten] = 0;
    for (int block = 0; block < 2 && !failed; ++block) {
        failed = !writer.WriteAudio(TestSound(block).data());
        out[kSoundWritten] += failed ? 0 : 1;
    }
    out[kFramesHandedOver] = 0;
    for (int frame = 0; frame < 3 && !failed; ++frame) {
        failed = !writer.WriteVideo(TestPicture(kSweepWidth, kSweepHeight, frame).data());
        out[kFramesHandedOver] += failed ? 0 : 1;
    }
    out[kClosed] = writer.Close() ? 1 : 0;
    out[kVideoCount] = writer.VideoCount();
    out[kAudioCount] = writer.AudioCount();
}

// Every kind of write meets a full disk: the headers, each byte range of every chunk, and the
// closing indexes byte by byte. A failure anywhere is reported (by the write or by Close), and
// the file holds exactly the chunks that fitted, with headers that say so, and plays.
TEST(AviWriterOutOfRoomSweep, EveryWriteThatMeetsAFullDiskIsReportedAndTheFilePlays) {
    TempDir dir;
    const std::string path = dir.File("sweep.avi");
    std::vector<int> reference(6, -1);
    RecordSweepScript(path, reference.data());
    ASSERT_EQ(reference[kClosed], 1);
    std::string error;
    const AviLayout layout = ReadAviLayout(path, &error);
    ASSERT_EQ(error, "");
    const std::uint64_t headerBytes = layout.riffs.front().moviFourcc + 4;
    std::vector<std::uint64_t> chunkEnds;  // the data chunks in file order
    std::set<std::uint64_t> levels{0, headerBytes - 1, headerBytes};
    for (const AviLayout::Chunk& chunk : layout.riffs.front().moviChunks) {
        if ((chunk.id & 0xFFFFU) == (Fcc("ix00") & 0xFFFFU)) {
            continue;  // the closing indexes, swept below
        }
        const std::uint64_t end = chunk.offset + 8 + chunk.size + (chunk.size & 1);
        chunkEnds.push_back(end);
        levels.insert({chunk.offset + 1, chunk.offset + 8, end - 1, end});
    }
    ASSERT_EQ(chunkEnds.size(), 5U);
    const std::uint64_t fileBytes = layout.fileBytes;
    for (std::uint64_t level = chunkEnds.back(); level < fileBytes; level += 12) {
        levels.insert(level);
    }
    levels.insert({fileBytes - 1, fileBytes, fileBytes + 4096});

    std::set<std::tuple<std::uint64_t, int, int>> checkedOutcomes;
    for (const std::uint64_t level : levels) {
        SCOPED_TRACE("room for " + std::to_string(level) + " bytes of " +
                     std::to_string(fileBytes));
        std::filesystem::remove(path);
        std::vector<int> result;
        ASSERT_TRUE(RunWithFileSizeLimit(
            level, reference.size(), [&path](int* out) { RecordSweepScript(path, out); }, &result));
        if (level < headerBytes) {
            EXPECT_EQ(result[kCreated], 0);
            EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{})
                << "nothing is left of a file that never had its headers";
            continue;
        }
        ASSERT_EQ(result[kCreated], 1);
        const auto fitted =
            static_cast<int>(std::count_if(chunkEnds.begin(), chunkEnds.end(),
                                           [level](std::uint64_t end) { return end <= level; }));
        const bool everythingFits = level >= fileBytes;
        EXPECT_EQ(result[kClosed], everythingFits ? 1 : 0) << "a lost write went unreported";
        EXPECT_EQ(result[kAudioCount], std::min(fitted, 2));
        EXPECT_EQ(result[kVideoCount], std::max(fitted - 2, 0));
        EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"sweep.avi"});
        EXPECT_EQ(CheckAviLayout(path, everythingFits), "");
        const AviLayout written = ReadAviLayout(path, &error);
        ASSERT_EQ(error, "");
        EXPECT_EQ(written.streams[0].length, static_cast<std::uint32_t>(result[kVideoCount]));
        EXPECT_EQ(written.streams[1].length, static_cast<std::uint32_t>(result[kAudioCount] * 512));
        // Levels with the same outcome leave the same layout (the measured rate aside): ffmpeg
        // reads each outcome once.
        if (!checkedOutcomes.insert({written.fileBytes, result[kVideoCount], result[kAudioCount]})
                 .second) {
            continue;
        }
        const std::vector<long> packets = CountPackets(path);
        ASSERT_FALSE(packets.empty());
        EXPECT_EQ(packets[0], result[kVideoCount]);
        EXPECT_EQ(DecodeErrors(path), "");
    }
    // At least: no chunk, each of the five chunks, and the whole file with its indexes (a chunk
    // that failed can leave room for the indexes of those before it).
    EXPECT_GE(checkedOutcomes.size(), 7U) << "an outcome of the sweep was not reached";
}

// A file being replaced keeps its content until the new recording's headers are written.
TEST(AviWriterReplace, AFileKeepsItsContentUntilTheNewHeadersAreWritten) {
    TempDir dir;
    const std::string path = dir.File("kept.avi");
    std::vector<int> reference(6, -1);
    RecordSweepScript(path, reference.data());
    std::string error;
    const std::uint64_t headerBytes = ReadAviLayout(path, &error).riffs.front().moviFourcc + 4;
    ASSERT_EQ(error, "");
    for (const std::uint64_t level : {std::uint64_t{0}, headerBytes / 2, headerBytes - 1}) {
        SCOPED_TRACE(level);
        { std::ofstream(path) << "precious"; }
        std::vector<int> created;
        ASSERT_TRUE(RunWithFileSizeLimit(
            level, 1,
            [&path](int* out) {
                AviWriter writer;
                out[0] = writer.Create(path, 610, kSweepWidth, kSweepHeight, true, kFullFrames);
            },
            &created));
        EXPECT_EQ(created[0], 0);
        std::ifstream in(path);
        std::string content;
        std::getline(in, content);
        EXPECT_EQ(content, "precious");
        EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"kept.avi"});
    }
}

// The writer replaces nothing but a regular file: whatever else a path names stays.
TEST(AviWriterReplace, SomethingElseThanAFileIsRefusedAndLeftAlone) {
    TempDir dir;
    struct Case {
        const char* name;
        std::function<int(const std::string&)> make;  // 0 when made
        mode_t type;
    };
    const Case cases[] = {
        {"fifo", [](const std::string& p) { return mkfifo(p.c_str(), 0644); }, S_IFIFO},
        {"folder", [](const std::string& p) { return mkdir(p.c_str(), 0755); }, S_IFDIR},
        {"device",
         [](const std::string& p) { return mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 7)); },
         S_IFCHR},
        {"link to nothing", [](const std::string& p) { return symlink("nothing", p.c_str()); },
         S_IFLNK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(c.name);
        if (c.make(path) != 0) {
            ASSERT_EQ(std::string(c.name), "device") << std::strerror(errno);
            std::cout << "[ SKIPPED  ] mknod is not permitted here\n";
            continue;
        }
        AviWriter writer;
        EXPECT_FALSE(writer.Create(path, 610, kSweepWidth, kSweepHeight, false, kFullFrames));
        struct stat info {};
        ASSERT_EQ(lstat(path.c_str(), &info), 0) << "it was removed";
        EXPECT_EQ(info.st_mode & S_IFMT, c.type);
        std::filesystem::remove(path);
        EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{});
    }
}

// A writer killed in the middle of a recording: every frame counted by the last header
// rewrite (every two seconds) decodes without error.
TEST(AviWriterKilled, FramesBeforeTheLastHeaderRewritePlayCleanly) {
    TempDir dir;
    const std::string path = dir.File("killed.avi");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        AviWriter writer;
        const std::vector<std::uint8_t> picture = TestPicture(kWidth, kHeight, 9);
        const std::vector<std::uint8_t> pcm = TestSound(9);
        if (!writer.Create(path, 610, kWidth, kHeight, true, kFullFrames)) {
            _exit(1);
        }
        for (int pass = 0; pass < 10000; ++pass) {  // about 20 s, far longer than the test waits
            if (!writer.WriteVideo(picture.data()) || !writer.WriteAudio(pcm.data())) {
                _exit(2);
            }
            usleep(2000);
        }
        _exit(3);
    }
    // Wait for the first rewrite, then kill the writer some way into the next stretch.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ReadAvihTotalFrames(path) <= 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself with " << status;

    const std::int64_t framesAtRewrite = ReadAvihTotalFrames(path);
    ASSERT_GT(framesAtRewrite, 0);
    const std::vector<long> packets = CountPackets(path);
    ASSERT_EQ(packets.size(), 2U);
    EXPECT_GE(packets[0], framesAtRewrite);
    EXPECT_EQ(DecodeErrors(path), "");
}

}  // namespace
