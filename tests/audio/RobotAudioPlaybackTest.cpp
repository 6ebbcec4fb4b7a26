// Guards the robot's sound on the PC: what reaches the device, the queue limit and the closing
// wait.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <vector>

#include "audio/RobotAudio.h"
#include "tests/audio/DiskAudioOutput.h"
#include "tests/audio/TestChunks.h"

namespace {

class RobotAudioPlayback : public ::testing::Test {
protected:
    void SetUp() override { m_output.Select(); }
    void TearDown() override {
        RobotAudio::Close();
        RobotAudio::SetQueueLimit(RobotAudio::kMonitorQueueLimit);
    }

    static void QueueChunks(int first, int count) {
        for (int n = first; n < first + count; ++n) {
            ASSERT_TRUE(RobotAudio::QueueChunk(TestChunk(n).data())) << "chunk " << n;
        }
    }

    DiskAudioOutput m_output;
};

TEST_F(RobotAudioPlayback, DevicePlaysThePcmOfQueuedChunksInOrderWithoutTheirHeaders) {
    ASSERT_TRUE(RobotAudio::Open());
    QueueChunks(0, 6);
    RobotAudio::Close();

    EXPECT_FALSE(RobotAudio::IsOpen());
    EXPECT_EQ(RobotAudio::QueuedCount(), 0);
    EXPECT_EQ(m_output.NonSilentBytes(), TestPcm(0, 6));
}

TEST_F(RobotAudioPlayback, ChunkWithSilentPcmPlaysSilenceWhateverItsHeader) {
    std::vector<std::uint8_t> chunk(kAudioChunkBytes, 0);
    for (int i = 0; i < kAudioChunkHeaderBytes; ++i) {
        chunk[static_cast<std::size_t>(i)] = 0x7F;
    }
    ASSERT_TRUE(RobotAudio::Open());
    ASSERT_TRUE(RobotAudio::QueueChunk(chunk.data()));
    RobotAudio::Close();

    EXPECT_GE(m_output.Bytes().size(), static_cast<std::size_t>(kAudioPcmBytes));
    EXPECT_TRUE(m_output.NonSilentBytes().empty());
}

TEST_F(RobotAudioPlayback, CloseReturnsOnlyAfterEveryQueuedBufferHasPlayed) {
    ASSERT_TRUE(RobotAudio::Open());
    QueueChunks(10, 5);
    const auto start = std::chrono::steady_clock::now();
    RobotAudio::Close();
    const auto waited = std::chrono::steady_clock::now() - start;

    EXPECT_EQ(RobotAudio::QueuedCount(), 0);
    // All five were heard, not thrown away when the device closed.
    EXPECT_EQ(m_output.NonSilentBytes(), TestPcm(10, 5));
    // 160 ms of sound, waited for in whole 100 ms steps.
    EXPECT_GE(waited, std::chrono::milliseconds(200));
}

TEST_F(RobotAudioPlayback, OpenOnAnOpenDeviceFirstDrainsAndClosesIt) {
    ASSERT_TRUE(RobotAudio::Open());
    QueueChunks(20, 5);

    DiskAudioOutput second("second");
    second.Select();
    ASSERT_TRUE(RobotAudio::Open());
    EXPECT_TRUE(RobotAudio::IsOpen());
    EXPECT_EQ(RobotAudio::QueuedCount(), 0);
    QueueChunks(30, 2);
    RobotAudio::Close();

    EXPECT_EQ(m_output.NonSilentBytes(), TestPcm(20, 5));
    EXPECT_EQ(second.NonSilentBytes(), TestPcm(30, 2));
}

TEST_F(RobotAudioPlayback, ClosedDeviceTakesNoChunkAndClosesAgainHarmlessly) {
    EXPECT_FALSE(RobotAudio::IsOpen());
    EXPECT_FALSE(RobotAudio::QueueChunk(TestChunk(0).data()));
    EXPECT_EQ(RobotAudio::QueuedCount(), 0);
    RobotAudio::Close();
    RobotAudio::Close();
    EXPECT_FALSE(RobotAudio::IsOpen());
}

// Without a usable output Open fails, and a later Open on a good output still works.
TEST_F(RobotAudioPlayback, OpenFailsWithoutAUsableOutputAndLeavesNothingBehind) {
    struct Case {
        const char* what;
        const char* driver;
        const char* file;
    };
    const Case cases[] = {
        {"no sound system", "korva-no-such-driver", "unused.raw"},
        {"device cannot be opened", "disk", "/nonexistent-korva-dir/out.raw"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setenv("SDL_AUDIODRIVER", c.driver, 1);
        setenv("SDL_DISKAUDIOFILE", c.file, 1);
        EXPECT_FALSE(RobotAudio::Open());
        EXPECT_FALSE(RobotAudio::IsOpen());
        EXPECT_FALSE(RobotAudio::QueueChunk(TestChunk(0).data()));
        EXPECT_EQ(RobotAudio::QueuedCount(), 0);
    }
    m_output.Select();
    ASSERT_TRUE(RobotAudio::Open());
    QueueChunks(0, 1);
    RobotAudio::Close();
    EXPECT_EQ(m_output.NonSilentBytes(), TestPcm(0, 1));
}

// Queues `queued` chunks, then offers one more. The device plays one buffer every 32 ms, so a
// buffer can finish while this runs; that makes the attempt inconclusive (nullopt), because
// the count is no longer the one the offer was meant to meet.
std::optional<bool> OfferChunkWithQueued(int queued) {
    for (int n = 0; n < queued; ++n) {
        if (!RobotAudio::QueueChunk(TestChunk(n).data())) {
            return std::nullopt;
        }
    }
    if (RobotAudio::QueuedCount() != queued) {
        return std::nullopt;
    }
    const bool accepted = RobotAudio::QueueChunk(TestChunk(queued).data());
    if (RobotAudio::QueuedCount() != queued + (accepted ? 1 : 0)) {
        return std::nullopt;
    }
    return accepted;
}

TEST_F(RobotAudioPlayback, QueueLimitRefusesAChunkOnlyBeyondItsLimit) {
    struct Case {
        int limit;
        int queued;
        bool accepted;
    };
    const Case cases[] = {
        {RobotAudio::kMonitorQueueLimit, 32, true},   {RobotAudio::kMonitorQueueLimit, 33, false},
        {RobotAudio::kPreviewQueueLimit, 40, true},   {RobotAudio::kPreviewQueueLimit, 124, true},
        {RobotAudio::kPreviewQueueLimit, 125, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "limit " << c.limit << ", queued " << c.queued);
        RobotAudio::SetQueueLimit(c.limit);
        std::optional<bool> accepted;
        for (int attempt = 0; attempt < 5 && !accepted; ++attempt) {
            ASSERT_TRUE(RobotAudio::Open());
            accepted = OfferChunkWithQueued(c.queued);
            RobotAudio::Close();
            EXPECT_EQ(RobotAudio::QueuedCount(), 0);
        }
        ASSERT_TRUE(accepted.has_value()) << "a buffer finished during every attempt";
        EXPECT_EQ(*accepted, c.accepted);
    }
}

// A robot that sends far more sound than real time: the preview's queue stays at about four
// seconds, every refused chunk is counted, and what was kept still plays to its end.
TEST_F(RobotAudioPlayback, PreviewQueueHoldsAtMostFourSecondsAndCountsWhatItDrops) {
    RobotAudio::SetQueueLimit(RobotAudio::kPreviewQueueLimit);
    ASSERT_TRUE(RobotAudio::Open());
    constexpr int kOffered = 1000;  // 32 s of sound, offered at once
    int accepted = 0;
    int mostQueued = 0;
    for (int n = 0; n < kOffered; ++n) {
        accepted += RobotAudio::QueueChunk(TestChunk(n).data()) ? 1 : 0;
        mostQueued = std::max(mostQueued, RobotAudio::QueuedCount());
    }
    EXPECT_LE(mostQueued, RobotAudio::kPreviewQueueLimit + 1);
    EXPECT_GE(accepted, RobotAudio::kPreviewQueueLimit + 1);
    EXPECT_EQ(RobotAudio::DroppedChunks(), kOffered - accepted);
    RobotAudio::Close();
    EXPECT_EQ(RobotAudio::QueuedCount(), 0);

    ASSERT_TRUE(RobotAudio::Open());
    EXPECT_EQ(RobotAudio::DroppedChunks(), 0) << "the count starts again with the device";
}

}  // namespace
