#include "audio/RobotAudio.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <thread>

#include "audio/AudioChunks.h"
#include "audio/WaveOut.h"
#include "link/Protocol.h"
#include "link/RobotLink.h"

namespace {

constexpr auto kCloseWaitStep = std::chrono::milliseconds(100);

// Shared with the audio thread, which counts buffers down as they finish. Defined before the
// device so that they outlive it: closing the device at exit still reports buffers here.
std::atomic<int> s_queued{0};
std::atomic<int> s_queueLimit{RobotAudio::kMonitorQueueLimit};
std::atomic<long long> s_dropped{0};  // UI thread only; atomic so that tests may read it
WaveOut s_device;

// Each buffer's header and sound block are the device's from the write until this notice.
void OnBufferDone(WaveBuffer* buffer, void* /*context*/) {
    delete[] buffer->data;
    delete buffer;
    s_queued.fetch_sub(1);
}

}  // namespace

namespace RobotAudio {

void SetQueueLimit(int buffers) {
    s_queueLimit = buffers;
}

bool Open() {
    Close();
    s_dropped = 0;
    return s_device.Open(WaveFormat{}, &OnBufferDone, nullptr);
}

void Close() {
    if (!s_device.IsOpen()) {
        return;
    }
    // No reset: everything queued is heard to its end first.
    while (s_queued.load() > 0) {
        std::this_thread::sleep_for(kCloseWaitStep);
    }
    s_device.Close();
}

void CloseWithin(int maxWaitMs) {
    if (!s_device.IsOpen()) {
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxWaitMs);
    while (s_queued.load() > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    s_device.Close();
}

bool IsOpen() {
    return s_device.IsOpen();
}

bool QueueChunk(const std::uint8_t* chunk) {
    if (!s_device.IsOpen() || chunk == nullptr) {
        return false;
    }
    if (s_queued.load() > s_queueLimit.load()) {
        s_dropped.fetch_add(1);
        return false;
    }
    std::unique_ptr<WaveBuffer> header(new (std::nothrow) WaveBuffer{});
    std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[kAudioPcmBytes]);
    if (!header || !block) {
        return false;
    }
    std::memcpy(block.get(), chunk + kAudioChunkHeaderBytes, kAudioPcmBytes);
    header->data = block.get();
    header->length = kAudioPcmBytes;
    // Counted before the write so that the audio thread's count-down of this very buffer can
    // never take the count below zero.
    s_queued.fetch_add(1);
    if (!s_device.Write(header.get())) {
        s_queued.fetch_sub(1);
        return false;
    }
    block.release();
    header.release();
    return true;
}

void Poll(RobotLink& link) {
    if (!s_device.IsOpen()) {
        return;
    }
    // A refused chunk does not stop the later ones from being tried.
    FetchAudioChunks(link, [](const std::uint8_t* chunk) { static_cast<void>(QueueChunk(chunk)); });
}

void SendStart(RobotLink& link) {
    if (!s_device.IsOpen()) {
        return;
    }
    static_cast<void>(link.Send(&Command::AudioStart, 1));
}

int QueuedCount() {
    return s_queued.load();
}

long long DroppedChunks() {
    return s_dropped.load();
}

}  // namespace RobotAudio
