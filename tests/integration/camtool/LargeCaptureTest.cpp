// Guards a recording past 1 GiB through the real capture path: Lumivor run without a display
// records full frames of the 8-map layout from a fast simulator until the file has continued
// into a second RIFF, and ffprobe and ffmpeg read every frame of it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "tests/camtool/AviProbe.h"
#include "tests/integration/camtool/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 4700;  // 236,384 bytes a chunk: about 1.1 GB

TEST(LargeCapture, ARecordingPastOneGibibyteIsReadWhole) {
    const std::string dir = MakeTempDir();
    ASSERT_FALSE(dir.empty());
    RunningSim sim = StartSimOnUniqueAddress();
    ASSERT_TRUE(sim.Started());
    const std::string path = dir + "/large.avi";
    const auto start = std::chrono::steady_clock::now();
    ChildProcess lumivor;
    ASSERT_TRUE(lumivor.Start({KORVA_BUILD_DIR "/camtool/Lumivor", "--capture", path, "--yuv10",
                               "--color", "border", "--compressor", "full", "--frames",
                               std::to_string(kFrames), "--address", DottedText(sim.address)},
                              dir + "/out.txt", dir + "/err.txt", {"XDG_CONFIG_HOME=" + dir}));
    EXPECT_EQ(lumivor.Wait(150), 0) << ReadTextFile(dir + "/err.txt");
    const std::chrono::duration<double> captured = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(ReadTextFile(dir + "/out.txt").rfind("captured " + std::to_string(kFrames), 0), 0u);
    std::error_code error;
    EXPECT_GT(fs::file_size(path, error), std::uintmax_t{1} << 30);

    auto video = ProbeStream(path, "v:0");
    EXPECT_EQ(video["width"], "268");
    EXPECT_EQ(video["height"], "294");
    EXPECT_EQ(video["nb_frames"], std::to_string(kFrames));
    EXPECT_EQ(video["nb_read_packets"], std::to_string(kFrames));
    EXPECT_EQ(DecodeErrors(path), "");
    const std::chrono::duration<double> total = std::chrono::steady_clock::now() - start;
    std::printf(
        "[ figures  ] capture of %d frames (%.2f GB): %.1f s to record, %.1f s with the "
        "checks\n",
        kFrames, static_cast<double>(fs::file_size(path, error)) / 1e9, captured.count(),
        total.count());
    fs::remove_all(dir, error);
}

}  // namespace
