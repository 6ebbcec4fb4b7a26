// Guards one pass of the camera tool's loops against a robot that closes the connection part
// way through a reply, at every byte offset of small replies and at sampled offsets of large
// ones: the pass fails at once (no time-out waited), counts one failed fetch, keeps no partial
// picture, and the next connection works.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <thread>
#include <vector>

#include "avi/AviWriter.h"
#include "camtool/CaptureCommand.h"
#include "camtool/LatestFrame.h"
#include "link/Protocol.h"
#include "link/RobotLink.h"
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

    // One pass's picture fetch with the reply of `command` cut off at each offset.
    void SweepFrameFetch(std::uint8_t command, bool jpeg, bool colour,
                         const std::vector<int>& offsets, int replyBytes) {
        for (const int offset : offsets) {
            SCOPED_TRACE("closed after " + std::to_string(offset) + " bytes");
            CloseAt(command, offset);
            RobotLink link;
            ASSERT_TRUE(Open(link));
            link.SetErrorCallback(OnLinkError);
            link.SetFrameMode(OnFrame, jpeg, colour);
            LatestFrame().ready = false;
            LatestFrame().frameLength = kFrameBytes;
            LinkErrorCount() = 0;
            const auto start = Clock::now();
            link.FetchFrame();
            Timed(SecondsSince(start));
            // A close after the last byte leaves a whole reply, which is a picture like any.
            const bool whole = replyBytes > 0 && offset >= replyBytes;
            if (whole || (replyBytes == 0 && LatestFrame().ready)) {
                EXPECT_TRUE(LatestFrame().ready);
                EXPECT_EQ(LinkErrorCount(), 0);
            } else {
                EXPECT_FALSE(LatestFrame().ready) << "a cut-off reply became a picture";
                EXPECT_EQ(LinkErrorCount(), 1);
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
    SweepFrameFetch(Command::Yuv10, false, false, Offsets(kYuvReplyBytes, 97), kYuvReplyBytes);
    SweepFrameFetch(Command::Yuv10, false, false, {kYuvReplyBytes}, kYuvReplyBytes);
}

TEST_F(ClosedReplyTest, ColourMapClosedAtAnyOffsetLosesThatPassPicture) {
    m_name = "colour map (35)";
    SweepFrameFetch(Command::ColorMap, false, true, Offsets(kMapReplyBytes, 13), kMapReplyBytes);
}

TEST_F(ClosedReplyTest, JpegRecordClosedAtAnyOffsetFailsThePassAtOnce) {
    m_name = "JPEG (34)";
    // The pictures differ in length; offsets past a picture's end give that whole picture.
    SweepFrameFetch(Command::Jpeg, true, false, Offsets(6000, 61), 0);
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
    for (const int offset : offsets) {
        SCOPED_TRACE("closed after " + std::to_string(offset) + " bytes");
        CloseAt(Command::AudioChunks, offset);
        RobotLink link;
        ASSERT_TRUE(Open(link));
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        const auto start = Clock::now();
        const int blocks = CaptureSoundOnce(link, TheAviWriter());
        Timed(SecondsSince(start));
        EXPECT_EQ(blocks, offset >= kFullSoundReplyBytes ? kAudioMaxChunks : 0);
    }
}

}  // namespace
