// Guards recordings past 1 GiB: the writer continues in AVIX RIFFs that ffprobe reads whole.

#include <gtest/gtest.h>

#include <filesystem>

#include "AviLayout.h"
#include "AviTestTools.h"
#include "avi/AviWriter.h"

namespace {

constexpr int kWidth = 268;
constexpr int kHeight = 294;
// One frame is 268 * 3 = 804 bytes a row, already a multiple of four, times 294 rows, plus the
// 8-byte chunk header. At most 4542 such chunks fit in 1 GiB, so 4700 need a second RIFF.
constexpr int kFrames = 4700;  // 236,384 bytes a chunk: about 1.1 GB

TEST(AviWriterPastOneGibibyte, LargeRecordingSplitsIntoRiffsThatFfprobeCountsWhole) {
    TempDir dir;
    const std::string path = dir.File("large.avi");
    AviWriter writer;
    ASSERT_TRUE(writer.Create(path, 610, kWidth, kHeight, true, [] {
        return std::optional(CompressorChoice{CompressorChoice::Kind::FullFrames, 75});
    }));
    std::vector<std::uint8_t> picture = TestPicture(kWidth, kHeight, 0);
    const std::vector<std::uint8_t> pcm = TestSound(0);
    for (int frame = 0; frame < kFrames; ++frame) {
        // The cast keeps the low eight bits, so the value repeats every 256 frames; the last
        // frame, 4699, gets 91.
        picture[0] = static_cast<std::uint8_t>(frame);  // each frame a little different
        ASSERT_TRUE(writer.WriteVideo(picture.data())) << frame;
        if (frame % 4 == 0) {
            ASSERT_TRUE(writer.WriteAudio(pcm.data())) << frame;
        }
    }
    EXPECT_TRUE(writer.Close());
    ASSERT_GT(std::filesystem::file_size(path), std::uint64_t{1} << 30);

    std::string error;
    const AviLayout layout = ReadAviLayout(path, &error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(layout.riffs.size(), 2U);
    EXPECT_LE(layout.riffs[0].bytes, std::uint64_t{1} << 30);
    EXPECT_EQ(CheckAviLayout(path), "");

    const auto streams = ProbeStreams(path);
    ASSERT_EQ(streams.size(), 2U);
    EXPECT_EQ(streams[0].at("nb_frames"), std::to_string(kFrames));
    // Sound is written at frames 0, 4, ... 4696, which makes 1175 packets.
    EXPECT_EQ(CountPackets(path), (std::vector<long>{kFrames, kFrames / 4}));
    EXPECT_EQ(DecodeErrors(path), "");
    picture[0] = static_cast<std::uint8_t>(kFrames - 1);
    // The last frame lies in the second RIFF, so decoding it proves that part can be reached.
    // Comparing inside EXPECT_TRUE avoids printing whole pictures on a mismatch.
    EXPECT_TRUE(DecodeFrame(path, kFrames - 1) == TopDown(picture, kWidth, kHeight));
}

}  // namespace
