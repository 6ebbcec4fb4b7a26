// Guards the recording's video rate: frames over the time since the first one, in the headers
// a player reads, so that pictures keep time with the sound written as it arrived.

#include <gtest/gtest.h>

#include <thread>

#include "AviLayout.h"
#include "AviTestTools.h"
#include "avi/AviWriter.h"
#include "avi/MeasuredVideoRate.h"

namespace {

using std::chrono::microseconds;

TEST(MeasuredVideoRate, IsFramesOverTheTimeSinceTheFirst) {
    struct Case {
        std::uint32_t frames;
        microseconds since;
        std::uint32_t rate;  // thousandths of a frame a second
        std::uint32_t microSecondsPerFrame;
    };
    for (const Case c : {
             Case{3446, microseconds(5'000'000), 689200, 1451},  // a fast link, 5 s
             Case{20, microseconds(3'278'689), 6100, 163934},    // the old nominal 6.10
             Case{150, microseconds(30'000'000), 5000, 200000},
             Case{1, microseconds(2'000'000), 500, 2000000},
             Case{7, microseconds(1), 4294967295U, 1},  // clamped, never wrapped
         }) {
        const auto measured = MeasuredVideoRate(c.frames, c.since);
        ASSERT_TRUE(measured.has_value()) << c.frames;
        EXPECT_EQ(measured->rate, c.rate) << c.frames;
        EXPECT_EQ(measured->microSecondsPerFrame, c.microSecondsPerFrame) << c.frames;
    }
    EXPECT_FALSE(MeasuredVideoRate(0, microseconds(1000)).has_value());
    EXPECT_FALSE(MeasuredVideoRate(5, microseconds(0)).has_value());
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
    writer.Close();

    std::string error;
    const AviLayout layout = ReadAviLayout(path, &error);
    ASSERT_EQ(error, "");
    const double framesPerSecond =
        static_cast<double>(layout.streams[0].rate) / layout.streams[0].scale;
    EXPECT_EQ(layout.streams[0].scale, 1000U);
    EXPECT_LE(framesPerSecond, kFrames / ((kFrames - 1) * 0.040)) << framesPerSecond;
    EXPECT_GT(framesPerSecond, 0.5) << framesPerSecond;  // a very busy machine, still not 6.10
    EXPECT_NE(layout.streams[0].rate, 6100U);
    EXPECT_NEAR(layout.microSecondsPerFrame * framesPerSecond, 1e6, 1e3);
    EXPECT_EQ(DecodeErrors(path), "");
}

}  // namespace
