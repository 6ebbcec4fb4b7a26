// Guards the hand-over of video frames to the writer's worker thread: the caller's buffer is
// free again once WriteVideo returns, frames reach the file in order, and Close (or the
// destructor) waits for every frame handed over.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "AviTestTools.h"
#include "avi/AviWriter.h"

namespace {

using Kind = CompressorChoice::Kind;

constexpr int kWidth = 268;
constexpr int kHeight = 294;
constexpr int kFrames = 8;

CompressorChooser Choose(Kind kind) {
    return [kind] { return std::optional(CompressorChoice{kind, 90}); };
}

// Full frames must come back byte for byte; a smooth picture at quality 90 close to it.
void ExpectFrame(const std::string& path, int index, Kind kind,
                 const std::vector<std::uint8_t>& bottomUp) {
    const std::vector<std::uint8_t> expected = TopDown(bottomUp, kWidth, kHeight);
    const std::vector<std::uint8_t> decoded = DecodeFrame(path, index);
    ASSERT_EQ(decoded.size(), expected.size()) << "frame " << index;
    if (kind == Kind::FullFrames) {
        EXPECT_TRUE(decoded == expected) << "frame " << index;
    } else {
        EXPECT_LT(MeanAbsDifference(decoded, expected), 3.0) << "frame " << index;
    }
}

class AviWriterHandOver : public testing::TestWithParam<Kind> {
protected:
    TempDir m_dir;
    std::string m_path = m_dir.File("handover.avi");
};

// The capture composes every picture into the same display buffer, right after the write.
TEST_P(AviWriterHandOver, CallerMayOverwriteItsBufferAsSoonAsWriteVideoReturns) {
    AviWriter writer;
    ASSERT_TRUE(writer.Create(m_path, 610, kWidth, kHeight, true, Choose(GetParam())));
    std::vector<std::vector<std::uint8_t>> pictures;
    std::vector<std::uint8_t> displayBuffer;
    const std::vector<std::uint8_t> pcm = TestSound(1);
    for (int i = 0; i < kFrames; ++i) {
        pictures.push_back(TestPicture(kWidth, kHeight, i * 17));
        displayBuffer = pictures.back();
        ASSERT_TRUE(writer.WriteVideo(displayBuffer.data()));
        std::fill(displayBuffer.begin(), displayBuffer.end(), std::uint8_t{0xFF});
        ASSERT_TRUE(writer.WriteAudio(pcm.data()));
    }
    EXPECT_EQ(writer.VideoCount(), kFrames);
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(writer.VideoCount(), kFrames);
    EXPECT_EQ(CountPackets(m_path), (std::vector<long>{kFrames, kFrames}));
    EXPECT_EQ(DecodeErrors(m_path), "");
    for (int i = 0; i < kFrames; ++i) {
        ExpectFrame(m_path, i, GetParam(), pictures[static_cast<std::size_t>(i)]);
    }
}

TEST_P(AviWriterHandOver, WriterGoingOutOfScopeStillWritesEveryQueuedFrame) {
    const std::vector<std::uint8_t> last = TestPicture(kWidth, kHeight, 5);
    {
        auto writer = std::make_unique<AviWriter>();
        ASSERT_TRUE(writer->Create(m_path, 480, kWidth, kHeight, false, Choose(GetParam())));
        const std::vector<std::uint8_t> first = TestPicture(kWidth, kHeight, 4);
        for (int i = 0; i + 1 < kFrames; ++i) {
            ASSERT_TRUE(writer->WriteVideo(first.data()));
        }
        ASSERT_TRUE(writer->WriteVideo(last.data()));
    }
    EXPECT_EQ(CountPackets(m_path), (std::vector<long>{kFrames}));
    EXPECT_EQ(DecodeErrors(m_path), "");
    ExpectFrame(m_path, kFrames - 1, GetParam(), last);
}

INSTANTIATE_TEST_SUITE_P(BothCompressors, AviWriterHandOver,
                         testing::Values(Kind::FullFrames, Kind::MotionJpeg),
                         [](const testing::TestParamInfo<Kind>& param) {
                             return std::string(param.param == Kind::FullFrames ? "FullFrames"
                                                                                : "MotionJpeg");
                         });

}  // namespace
