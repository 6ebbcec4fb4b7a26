#pragma once
// Lumivor's AVI writer: one video stream through a chosen compressor and, optionally, one
// 16 kHz stereo PCM stream, in a RIFF AVI file with OpenDML indexes.
//
// Video frames are compressed and written by a worker thread of the recording's own, so that a
// Motion JPEG encode overlaps the next network fetch instead of following it: WriteVideo only
// copies the picture into a free slot. Sound is written at once, under the same lock as the
// worker's file writes.

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "avi/FrameCompressor.h"

// Asked once by Create; nullopt (the user cancelled) makes Create fail.
using CompressorChooser = std::function<std::optional<CompressorChoice>()>;

class RiffAviFile;

class AviWriter {
public:
    static constexpr int kAudioBlockBytes = 2048;  // one robot sound chunk of PCM

    AviWriter();
    ~AviWriter();
    AviWriter(const AviWriter&) = delete;
    AviWriter& operator=(const AviWriter&) = delete;

    // Asks the chooser first, then creates (or replaces) the file with its headers. A Cancel
    // leaves the disk untouched; a failure after the file was created removes it again.
    // rate: hundredths of a frame a second. An open recording is closed first.
    [[nodiscard]] bool Create(const std::string& path, int rate, int width, int height, bool audio,
                              const CompressorChooser& choose);
    // One display buffer: width * height * 3 bytes, bottom-up rows of blue, green, red. Copied,
    // then compressed and written in order behind the caller's back; waits only while both slots
    // are still queued. False when nothing is open, and once an earlier frame could not be
    // compressed or written: that failure shows one or two calls late, nothing handed over
    // after it reaches the file, and VideoCount is final once this has returned false.
    [[nodiscard]] bool WriteVideo(const std::uint8_t* displayBuffer);
    // The same without the copy: frame, exactly one frame's bytes (else false), is swapped with
    // a free slot, and then holds zeros or a frame handed over earlier in this recording.
    [[nodiscard]] bool WriteVideoSwap(std::vector<std::uint8_t>& frame);
    // kAudioBlockBytes of 16-bit stereo PCM; false when the recording has no sound.
    [[nodiscard]] bool WriteAudio(const std::uint8_t* pcm);
    // Waits until every frame handed over is written (or dropped after a failure), then writes
    // the indexes and final headers; the file then plays up to the last complete frame even
    // after a failed write. Harmless when nothing is open.
    void Close();

    // Frames handed over and not lost to a failed write; after Close, exactly the frames the
    // file holds.
    [[nodiscard]] int VideoCount() const;
    [[nodiscard]] int AudioCount() const { return m_audioCount; }
    // The file's length so far (complete chunks and headers); safe to read while recording.
    [[nodiscard]] std::uint64_t FileBytes() const { return m_fileBytes; }
    [[nodiscard]] bool IsOpen() const { return m_file != nullptr; }

private:
    static constexpr int kSlots = 2;

    // WriteVideo's hand-over: waits for a free slot, lets fill put the frame into it and queues
    // it. With frameBytes, a frame of another size is refused.
    template <typename Fill>
    [[nodiscard]] bool HandOver(Fill&& fill, std::optional<std::size_t> frameBytes = {});
    [[nodiscard]] bool StartWorker(std::size_t frameBytes);
    void StopWorker();
    void RunWorker();
    [[nodiscard]] bool CompressAndWrite(const std::vector<std::uint8_t>& frame);
    // Under m_fileMutex, before a chunk is written (videoFramesAfter: the video chunks the file
    // holds once it is) and at the end: the headers' rate becomes the measured one.
    void UpdateVideoRate(std::uint32_t videoFramesAfter);
    // Under m_fileMutex: one chunk, with the rate brought up to date first.
    [[nodiscard]] bool WriteChunkTimed(int stream, const std::uint8_t* data, std::size_t size);

    // Set and cleared only while no worker runs; its writes go under m_fileMutex.
    std::unique_ptr<RiffAviFile> m_file;
    std::unique_ptr<FrameCompressor> m_compressor;  // used by the worker alone
    std::mutex m_fileMutex;
    bool m_hasAudio = false;
    int m_audioCount = 0;
    std::optional<std::chrono::steady_clock::time_point> m_firstFrameAt;  // under m_fileMutex
    std::atomic<std::uint64_t> m_fileBytes{0};

    // The hand-over: m_queued frames wait in the slots from m_first on, oldest first. A slot
    // outside that range belongs to WriteVideo, the oldest queued one to the worker.
    mutable std::mutex m_queueMutex;
    std::condition_variable m_queueChanged;
    std::array<std::vector<std::uint8_t>, kSlots> m_slots;
    int m_first = 0;
    int m_queued = 0;
    int m_videoCount = 0;
    bool m_failed = false;
    bool m_stopping = false;
    std::thread m_worker;
};
