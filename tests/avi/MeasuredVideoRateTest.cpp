// Guards the recording's video rate: the intervals between frames over the time they span, in
// the headers a player reads, so that pictures keep time with the sound written as it arrived.

#include <gtest/gtest.h>

#include <thread>

#include "AviLayout.h"
#include "AviTestTools.h"
#include "avi/AviWriter.h"
#include "avi/MeasuredVideoRate.h"

namespace {

using std::chrono::microseconds;

TEST(MeasuredVideoRate, IsTheIntervalsBetweenFramesOverTheTimeTheySpan) {
    struct Case {
        std::uint32_t frames;
        microseconds firstToLast;
        std::uint32_t rate;  // thousandths of a frame a second
        std::uint32_t microSecondsPerFrame;
    };
    for (const Case c : {
             Case{3446, microseconds(5'000'000), 689000, 1451},  // a fast link, 5 s
             Case{21, microseconds(3'278'689), 6100, 163934},    // 20 intervals at 6.10
             Case{151, microseconds(30'000'000), 5000, 200000},
             Case{2, microseconds(2'000'000), 500, 2000000},  // the fewest frames with a rate
             Case{2, microseconds(150), 6666667, 150},
             Case{7, microseconds(1), 4294967295U, 1},  // clamped, never wrapped
         }) {
        const auto measured = MeasuredVideoRate(c.frames, c.firstToLast);
        ASSERT_TRUE(measured.has_value()) << c.frames;
        EXPECT_EQ(measured->rate, c.rate) << c.frames;
        EXPECT_EQ(measured->microSecondsPerFrame, c.microSecondsPerFrame) << c.frames;
    }
    // One frame spans no time: the nominal rate stands, whatever the clock says.
    for (const auto& [frames, firstToLast] :
         {std::pair{0U, microseconds(1000)}, std::pair{1U, microseconds(0)},
          std::pair{1U, microseconds(151)}, std::pair{1U, microseconds(2'000'000)},
          std::pair{5U, microseconds(0)}}) {
        EXPECT_FALSE(MeasuredVideoRate(frames, firstToLast).has_value())
            << frames << " frames over " << firstToLast.count() << " us";
    }
}

// Frames handed over at most every 40 ms cannot come out faster than that, whatever the sound.
TEST(AviWriterRate, AFinishedRecordingCarriesTheRateItsFramesCameAt) {
    TempDir dir;
    const std::string path = dir.File("paced.avi");
    AviWriter writer;
    const CompressorChoice choice{CompressorChoice::Kind::FullFrames, 75};
    ASSERT_TRUE(writer.Create(path, 610, 176, 144, true, [&] { return std::optional(choice); }));
    constexpr int kFrames = 9;
    const std::vector<std::uint8_t> picture = TestPicture(176, 144, 3);
    const std::vector<std::uint8_t> pcm = TestSound(1);
    for (int frame = 0; frame < kFrames; ++frame) {
        if (frame > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
        ASSERT_TRUE(writer.WriteVideo(picture.data()));
        ASSERT_TRUE(writer.WriteAudio(pcm.data()));
    }
    EXPECT_TRUE(writer.Close());

    std::string error;
    const AviLayout layout = ReadAviLayout(path, &error);
    ASSERT_EQ(error, "");
    const double framesPerSecond =
        static_cast<double>(layout.streams[0].rate) / layout.streams[0].scale;
    EXPECT_EQ(layout.streams[0].scale, 1000U);
    EXPECT_LE(framesPerSecond, 1 / 0.040) << framesPerSecond;
    EXPECT_GT(framesPerSecond, 0.5) << framesPerSecond;  // a very busy machine, still not 6.10
    EXPECT_NE(layout.streams[0].rate, 6100U);
    EXPECT_NEAR(layout.microSecondsPerFrame * framesPerSecond, 1e6, 1e3);
    EXPECT_EQ(DecodeErrors(path), "");
}

}  // namespace
