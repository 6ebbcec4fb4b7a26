// Guards the decoders end to end: pictures fetched from the simulator over a real socket
// decode back into the simulator's scene.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "frames/JpegDecoder.h"
#include "frames/Yuv10.h"
#include "link/Protocol.h"
#include "link/RobotLink.h"
#include "robotsim/Scene.h"
#include "tests/support/TestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kSeed = 7;

// Mean absolute difference per sample between the frame and the scene picture (top row
// first, red, green, blue), leaving out the blanked corner; flipped compares the frame
// as if it were stored top-down, which a correct decode must match far worse.
double MeanDifference(const FrameBuffer& frame, const RgbImage& scene, int blankedPixels,
                      bool flipped = false) {
    double sum = 0;
    int samples = 0;
    for (int y = 0; y < kFrameHeight; ++y) {
        const int bufferRow = flipped ? y : kFrameHeight - 1 - y;
        for (int x = 0; x < kFrameWidth; ++x) {
            if (bufferRow == 0 && x < blankedPixels) {
                continue;
            }
            const std::uint8_t* bgr = frame.data() + bufferRow * kFrameRowBytes + x * 3;
            const std::uint8_t* rgb = scene.Pixel(x, y);
            sum +=
                std::abs(bgr[2] - rgb[0]) + std::abs(bgr[1] - rgb[1]) + std::abs(bgr[0] - rgb[2]);
            samples += 3;
        }
    }
    return sum / samples;
}

struct Match {
    double difference = 1e9;
    double seconds = 0;
};

// The scene moves, and the record was made at some moment between the simulator's start and
// now: the closest of the scene's pictures over that span, 5 ms apart.
Match ClosestScene(const FrameBuffer& frame, double upToSeconds, int blankedPixels) {
    const Scene scene(kSeed);
    Match best;
    for (double t = 0; t <= upToSeconds + 0.005; t += 0.005) {
        const double difference = MeanDifference(frame, scene.Render(t), blankedPixels);
        if (difference < best.difference) {
            best = {difference, t};
        }
    }
    return best;
}

class FramesOverLink : public testing::Test {
protected:
    void SetUp() override {
        m_before = Clock::now();
        SimOptions options;
        options.seed = kSeed;
        m_sim = StartSimOnEphemeralPort(options);
        ASSERT_TRUE(m_sim.Started());
        ASSERT_TRUE(m_link.Connect(m_sim.address.data(), m_sim.port));
    }
    [[nodiscard]] double SecondsSinceStart() const {
        return std::chrono::duration<double>(Clock::now() - m_before).count();
    }

    Clock::time_point m_before;
    RunningSim m_sim;
    RobotLink m_link;
    std::vector<std::uint8_t> m_record = std::vector<std::uint8_t>(kJpegMaxBytes);
    std::unique_ptr<FrameBuffer> m_frame = std::make_unique<FrameBuffer>();
};

TEST_F(FramesOverLink, Yuv10RecordDecodesIntoTheScene) {
    ASSERT_TRUE(m_link.GetYuv(m_record.data()));
    DecodeYuv10(*m_frame, m_record.data());
    const Match match = ClosestScene(*m_frame, SecondsSinceStart(), kYuv10BlankedPixels);
    // 5-bit samples and halved chroma: about 3 levels off on average.
    EXPECT_LT(match.difference, 6.0);
    const Scene scene(kSeed);
    EXPECT_GT(MeanDifference(*m_frame, scene.Render(match.seconds), kYuv10BlankedPixels, true),
              2 * match.difference + 10.0);
    for (int at = 0; at < kYuv10BlankedPixels * 3; ++at) {
        EXPECT_EQ((*m_frame)[static_cast<std::size_t>(at)], 0);
    }
}

TEST_F(FramesOverLink, JpegRecordDecodesIntoTheScene) {
    const int length = m_link.GetJpeg(m_record.data());
    ASSERT_GE(length, kJpegMinBytes);
    ASSERT_TRUE(DecodeJpeg(m_record.data(), length, *m_frame));
    const Match match = ClosestScene(*m_frame, SecondsSinceStart(), 0);
    EXPECT_LT(match.difference, 6.0);
    const Scene scene(kSeed);
    EXPECT_GT(MeanDifference(*m_frame, scene.Render(match.seconds), 0, true),
              2 * match.difference + 10.0);
}

}  // namespace
