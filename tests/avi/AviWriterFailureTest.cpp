// Guards recordings that end badly: a write that fails for lack of room (file size limit in a
// child process) and a writer killed mid-recording must both leave files that play cleanly.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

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
    writer.Close();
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
        int result[3] = {0, 0, 0};
        if (setrlimit(RLIMIT_FSIZE, &fileSize) == 0 &&
            writer.Create(path, 480, kWidth, kHeight, false, kFullFrames)) {
            for (const auto& picture : pictures) {
                if (!writer.WriteVideo(picture.data())) {
                    result[1] = 1;  // a write failed, as it should
                    break;
                }
            }
            result[0] = writer.VideoCount();
            writer.Close();
            result[2] = 1;
        }
        const bool sent = write(pipeFds[1], result, sizeof result) == sizeof result;
        _exit(sent ? 0 : 1);
    }
    close(pipeFds[1]);
    int result[3] = {-1, 0, 0};
    const bool got = read(pipeFds[0], result, sizeof result) == sizeof result;
    close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(got && WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(result[2], 1) << "the child could not start its recording";
    EXPECT_EQ(result[1], 1) << "no write failed";
    ASSERT_EQ(result[0], 5);

    EXPECT_EQ(CheckAviLayout(path, GetParam().indexesFit), "");
    EXPECT_EQ(CountPackets(path), (std::vector<long>{5}));
    EXPECT_EQ(DecodeErrors(path), "");
    EXPECT_TRUE(DecodeFrame(path, 4) == TopDown(pictures[4], kWidth, kHeight));
}

INSTANTIATE_TEST_SUITE_P(FileSizeLimit, AviWriterOutOfRoom, testing::ValuesIn(kRoomCases),
                         [](const testing::TestParamInfo<RoomCase>& param) {
                             return std::string(param.param.name);
                         });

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
