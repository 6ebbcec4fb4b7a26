// Guards one pass of the camera tool's loops against a robot that closes the connection part
// way through a reply, at every byte offset of small replies and at sampled offsets of large
// ones: the pass fails at once (no time-out waited), counts one failed fetch, keeps no partial
// picture, and the next connection works.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "avi/AviWriter.h"
#include "camtool/CameraSession.h"
#include "camtool/CaptureCommand.h"
#include "link/Protocol.h"
#include "link/RobotLink.h"
#include "tests/frames/JpegFixture.h"
#include "tests/integration/camtool/FaultCampaign.h"
#include "tests/support/TestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

// Any time-out of the link waits at least a second; a pass that takes less waited for none.
constexpr double kNoWaitSeconds = 1.0;
constexpr int kYuvReplyBytes = kLengthWordBytes + kYuv10RecordBytes;
constexpr int kMapReplyBytes = kLengthWordBytes + kColorMapBytes;
constexpr int kFullSoundReplyBytes = kLengthWordBytes + kAudioChunkBytes * kAudioMaxChunks;

// Every offset of the length word and the first 64 payload bytes, every `stride` bytes after
// that, and the last 8 bytes of a reply of `replyBytes`.
std::vector<int> Offsets(int replyBytes, int stride) {
    std::vector<int> offsets;
    for (int at = 0; at < std::min(replyBytes, 68); ++at) {
        offsets.push_back(at);
    }
    for (int at = 68 + stride; at < replyBytes - 8; at += stride) {
        offsets.push_back(at);
    }
    for (int at = std::max(68, replyBytes - 8); at < replyBytes; ++at) {
        offsets.push_back(at);
    }
    return offsets;
}

// The reply as the robot sends it: the length word, then the payload.
std::vector<std::uint8_t> Framed(const std::vector<std::uint8_t>& payload) {
    std::vector<std::uint8_t> reply(kLengthWordBytes + payload.size());
    WriteLe32(reply.data(), static_cast<std::uint32_t>(payload.size()));
    std::copy(payload.begin(), payload.end(), reply.begin() + kLengthWordBytes);
    return reply;
}

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

class ClosedReplyTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_sim = StartSimOnUniqueAddress();
        ASSERT_TRUE(m_sim.Started());
    }
    void TearDown() override {
        std::cout << "[ figures  ] closed mid-reply on " << m_name << ": " << m_tried
                  << " offsets, longest pass " << m_longest << " s (no wait below "
                  << kNoWaitSeconds << " s)\n";
    }

    void CloseAt(std::uint8_t command, int offset) {
        CommandFault fault;
        fault.closeAtByte = offset;
        m_sim->ClearFaults();
        m_sim->SetFault(command, fault);
    }
    [[nodiscard]] bool Open(RobotLink& link) const { return link.Open(m_sim.address.data()); }
    void Timed(double seconds) {
        ++m_tried;
        m_longest = std::max(m_longest, seconds);
        EXPECT_LT(seconds, kNoWaitSeconds) << "a close made the pass wait";
    }

    // One pass's frame fetch with the reply of `command` cut off at each offset. A close at or
    // after the reply's last byte leaves it whole, which is a picture like any. With a JPEG,
    // that picture is queued cut for every offset, so the cut is always of a reply of known
    // length.
    void SweepFrameFetch(std::uint8_t command, PictureKind kind, bool colour,
                         const std::vector<int>& offsets, int replyBytes,
                         const std::vector<std::uint8_t>& jpeg = {}) {
        const CameraSetup setup =
            MakeCameraSetup(colour ? ColourMode::Side : ColourMode::None, kind, false);
        for (const int offset : offsets) {
            SCOPED_TRACE("closed after " + std::to_string(offset) + " bytes");
            if (jpeg.empty()) {
                CloseAt(command, offset);
            } else {
                m_sim->ClearFaults();
                m_sim->QueueClosingReply(Command::Jpeg, Framed(jpeg), offset);
            }
            const auto session = std::make_unique<CameraSession>();
            ASSERT_TRUE(Open(session->Link()));
            const auto start = Clock::now();
            const bool arrived = session->FetchFrame(setup);
            Timed(SecondsSince(start));
            const bool whole = offset >= replyBytes;
            EXPECT_EQ(arrived, whole);
            EXPECT_EQ(session->LatestFrame().ready, whole) << "a cut-off reply became a picture";
            EXPECT_EQ(session->LinkErrorCount(), whole ? 0 : 1);
            if (whole && !jpeg.empty()) {
                // The queued picture's top-left quadrant is red (rows bottom-up, blue first).
                const auto& picture = session->LatestFrame().picture;
                const std::size_t topLeft = std::size_t{kFrameHeight - 1} * kFrameRowBytes;
                EXPECT_GT(picture[topLeft + 2], 200);
                EXPECT_LT(picture[topLeft + 1], 60);
            }
        }
    }

    RunningSim m_sim;
    std::string m_name;
    int m_tried = 0;
    double m_longest = 0;
};

TEST_F(ClosedReplyTest, Yuv10RecordClosedAtAnyOffsetFailsThePassAtOnce) {
    m_name = "YUV10 (36)";
    SweepFrameFetch(Command::Yuv10, PictureKind::Yuv10, false, Offsets(kYuvReplyBytes, 97),
                    kYuvReplyBytes);
    SweepFrameFetch(Command::Yuv10, PictureKind::Yuv10, false, {kYuvReplyBytes}, kYuvReplyBytes);
}

TEST_F(ClosedReplyTest, ColourMapClosedAtAnyOffsetLosesThatPassPicture) {
    m_name = "colour map (35)";
    SweepFrameFetch(Command::ColorMap, PictureKind::Yuv10, true, Offsets(kMapReplyBytes, 13),
                    kMapReplyBytes);
}

TEST_F(ClosedReplyTest, JpegRecordClosedAtAnyOffsetFailsThePassAtOnce) {
    m_name = "JPEG (34)";
    JpegPicture quadrants;
    quadrants.paint = [](int x, int y, std::uint8_t* rgb) { PaintQuadrants(176, 144, x, y, rgb); };
    const std::vector<std::uint8_t> jpeg = EncodeJpeg(quadrants);
    const int replyBytes = kLengthWordBytes + static_cast<int>(jpeg.size());
    SweepFrameFetch(Command::Jpeg, PictureKind::Jpeg, false, Offsets(replyBytes, 61), replyBytes,
                    jpeg);
    SweepFrameFetch(Command::Jpeg, PictureKind::Jpeg, false, {replyBytes}, replyBytes, jpeg);
}

TEST_F(ClosedReplyTest, HelloClosedAtAnyOffsetLeavesTheLinkClosed) {
    m_name = "hello (32)";
    for (int offset = 0; offset <= kHelloReplyBytes; ++offset) {
        SCOPED_TRACE("closed after " + std::to_string(offset) + " bytes");
        CloseAt(Command::Hello, offset);
        RobotLink link;
        const auto start = Clock::now();
        const bool opened = Open(link);
        const int version = opened ? link.GetVersion() : -1;
        Timed(SecondsSince(start));
        EXPECT_EQ(opened, offset >= kHelloReplyBytes);
        EXPECT_EQ(link.IsOpen(), opened);
        EXPECT_EQ(version, -1) << "the server is gone before the version is asked";
    }
}

// The sound reply needs its sound to pile up first (a third of a second for ten chunks), so
// its offsets are sampled more thinly.
TEST_F(ClosedReplyTest, SoundReplyClosedAtAnyOffsetWritesNoBlock) {
    m_name = "sound (33)";
    const std::vector<int> offsets = {0,  1,    2,    3,    4,    5,     8,     12,
                                      68, 2059, 2060, 2061, 4116, 10000, 20563, 20564};
    // A writer that takes the blocks: one refused would fail the fetch as a full disk does.
    AviWriter writer;
    ASSERT_TRUE(writer.Create(MakeTempDir() + "/sound.avi", 470, 176, 144, true, [] {
        return std::optional(CompressorChoice{CompressorChoice::Kind::FullFrames, 75});
    }));
    for (const int offset : offsets) {
        SCOPED_TRACE("closed after " + std::to_string(offset) + " bytes");
        CloseAt(Command::AudioChunks, offset);
        RobotLink link;
        ASSERT_TRUE(Open(link));
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        const auto start = Clock::now();
        const int blocks = CaptureSoundOnce(link, writer);
        Timed(SecondsSince(start));
        EXPECT_EQ(blocks, offset >= kFullSoundReplyBytes ? kAudioMaxChunks : 0);
    }
    EXPECT_TRUE(writer.Close());
}

}  // namespace
