// Guards the wave-output layer: buffers played in order, one completion notice each from the
// audio thread, refused writes, and nothing lost track of when the device closes early.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/WaveOut.h"
#include "tests/audio/DiskAudioOutput.h"
#include "tests/audio/TestChunks.h"

namespace {

// Records every completion notice: which buffer, on which thread.
struct DoneLog {
    std::mutex mutex;
    std::vector<const WaveBuffer*> buffers;
    std::vector<std::thread::id> threads;
    // Raised only after both vectors have the new entry, so whoever sees a count of n finds at
    // least n entries in each.
    std::atomic<int> count{0};

    // The context is the DoneLog that the test passes to Open. The lock covers both vectors
    // together, which keeps entry i of one matched to entry i of the other.
    static void Handler(WaveBuffer* buffer, void* context) {
        auto* log = static_cast<DoneLog*>(context);
        {
            std::lock_guard lock(log->mutex);
            log->buffers.push_back(buffer);
            log->threads.push_back(std::this_thread::get_id());
        }
        ++log->count;
    }

    // Polls every 5 ms and gives up after 10 s, so a lost notice fails the test instead of hanging
    // it.
    [[nodiscard]] bool WaitFor(int wanted) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (count.load() < wanted && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return count.load() >= wanted;
    }
};

// Buffers over the PCM of test chunks, owned by the test.
struct TestBuffers {
    // Every buffer points into pcm, so pcm must not be resized afterwards, and the whole object
    // has to outlive the device's use of the buffers.
    explicit TestBuffers(int count)
        : pcm(TestPcm(0, count)), buffers(static_cast<std::size_t>(count)) {
        for (std::size_t i = 0; i < buffers.size(); ++i) {
            buffers[i].data = pcm.data() + i * kAudioPcmBytes;
            buffers[i].length = kAudioPcmBytes;
        }
    }
    std::vector<std::uint8_t> pcm;
    std::vector<WaveBuffer> buffers;
};

// Members are destroyed in reverse order: the device goes first, while the log its handler writes
// to and the output still exist.
class WaveOutDevice : public ::testing::Test {
protected:
    void SetUp() override { m_output.Select(); }

    DiskAudioOutput m_output;
    DoneLog m_log;
    WaveOut m_device;
};

TEST_F(WaveOutDevice, PlaysBuffersInOrderAndReportsEachOnceFromTheAudioThread) {
    TestBuffers sound(4);
    ASSERT_TRUE(m_device.Open(WaveFormat{}, &DoneLog::Handler, &m_log));
    const auto start = std::chrono::steady_clock::now();
    for (WaveBuffer& buffer : sound.buffers) {
        ASSERT_TRUE(m_device.Write(&buffer));
    }
    // Waiting before Close matters: Close also hands buffers back, and notices from there would
    // prove nothing about playback.
    ASSERT_TRUE(m_log.WaitFor(4));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    m_device.Close();

    // A notice means the sound was heard: four buffers of 32 ms each take at least 128 ms.
    EXPECT_GE(elapsed, std::chrono::milliseconds(120));

    ASSERT_EQ(m_log.buffers.size(), 4U);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(m_log.buffers[i], &sound.buffers[i]) << "notice " << i;
        EXPECT_NE(m_log.threads[i], std::this_thread::get_id()) << "notice " << i;
    }
    EXPECT_EQ(m_output.NonSilentBytes(), sound.pcm);
}

// Twenty buffers of 32 ms are 640 ms of sound, far more than can play before Close is called. All
// twenty notices must have arrived, in write order, by the time Close returns; whether the sound
// was heard is not checked.
TEST_F(WaveOutDevice, CloseHandsBackBuffersStillHeldInOrder) {
    TestBuffers sound(20);
    ASSERT_TRUE(m_device.Open(WaveFormat{}, &DoneLog::Handler, &m_log));
    for (WaveBuffer& buffer : sound.buffers) {
        ASSERT_TRUE(m_device.Write(&buffer));
    }
    m_device.Close();

    EXPECT_FALSE(m_device.IsOpen());
    ASSERT_EQ(m_log.buffers.size(), 20U);
    for (std::size_t i = 0; i < 20; ++i) {
        EXPECT_EQ(m_log.buffers[i], &sound.buffers[i]) << "notice " << i;
    }
}

TEST_F(WaveOutDevice, RefusesWritesItCannotPlay) {
    TestBuffers sound(1);
    WaveBuffer& good = sound.buffers[0];
    EXPECT_FALSE(m_device.Write(&good)) << "closed device";

    ASSERT_TRUE(m_device.Open(WaveFormat{}, &DoneLog::Handler, &m_log));
    // Each of these breaks one condition only: no length, a length that ends inside a frame, and a
    // good length without data.
    WaveBuffer empty{good.data, 0};
    WaveBuffer partFrame{good.data, 6};
    WaveBuffer noData{nullptr, kAudioPcmBytes};
    EXPECT_FALSE(m_device.Write(nullptr));
    EXPECT_FALSE(m_device.Write(&empty));
    EXPECT_FALSE(m_device.Write(&partFrame));
    EXPECT_FALSE(m_device.Write(&noData));
    m_device.Close();

    // A refused buffer stays with the caller, so it must bring no notice, not even from Close.
    EXPECT_EQ(m_log.count.load(), 0);
    EXPECT_TRUE(m_output.NonSilentBytes().empty());
}

TEST_F(WaveOutDevice, OpenRefusesASecondOpenAndFormatsItCannotPlay) {
    WaveFormat eightBit;
    eightBit.bitsPerSample = 8;
    EXPECT_FALSE(m_device.Open(eightBit, &DoneLog::Handler, &m_log));
    EXPECT_FALSE(m_device.Open(WaveFormat{}, nullptr, nullptr));
    EXPECT_FALSE(m_device.IsOpen());

    // The failed attempts above must leave the device able to open. The second Open is then
    // refused without disturbing the first, and a repeated Close does nothing.
    ASSERT_TRUE(m_device.Open(WaveFormat{}, &DoneLog::Handler, &m_log));
    EXPECT_FALSE(m_device.Open(WaveFormat{}, &DoneLog::Handler, &m_log));
    EXPECT_TRUE(m_device.IsOpen());
    m_device.Close();
    m_device.Close();
    EXPECT_FALSE(m_device.IsOpen());
}

}  // namespace
