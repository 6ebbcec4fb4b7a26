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

// When a new recording takes its file's name: as Create writes its headers, or only once the
// caller publishes it, so that a recording that never began leaves no file and replaces none.
enum class AviNaming { AtOnce, OnPublish };

class RiffAviFile;

class AviWriter {
public:
    static constexpr int kAudioBlockBytes = 2048;  // one robot sound chunk of PCM

    AviWriter();
    ~AviWriter();
    AviWriter(const AviWriter&) = delete;
    AviWriter& operator=(const AviWriter&) = delete;

    // Asks the chooser first, then creates (or replaces) the file with its headers. A Cancel
    // leaves the disk untouched, and so does any other failure: a file it replaces keeps its
    // content until the new headers are written. Only a regular file (or a link to one) is
    // replaced. rate: hundredths of a frame a second. An open recording is closed first.
    // With AviNaming::OnPublish the headers go to a file of its own beside path, which takes
    // path's name (replacing what it names) only at Publish.
    [[nodiscard]] bool Create(const std::string& path, int rate, int width, int height, bool audio,
                              const CompressorChooser& choose,
                              AviNaming naming = AviNaming::AtOnce);
    // Gives the open recording its name; true when it has it. On failure it stays unnamed.
    [[nodiscard]] bool Publish();
    // Ends an unpublished recording and removes its file (nothing for a published one);
    // Close does the same with an unpublished one.
    void Discard();
    // The errno of the system call that made the last Create or Publish fail; 0 when none did
    // (a Cancel, unusable settings, or a path that names something else than a regular file).
    [[nodiscard]] int CreateError() const { return m_createError; }
    // One display buffer: width * height * 3 bytes, bottom-up rows of blue, green, red. Copied,
    // then compressed and written in order behind the caller's back; waits only while both slots
    // are still queued. False when nothing is open, and once an earlier frame could not be
    // compressed or written: that failure shows one or two calls late, nothing handed over
    // after it reaches the file, and VideoCount is final once this has returned false.
    [[nodiscard]] bool WriteVideo(const std::uint8_t* displayBuffer);
    // The same without the copy: frame, exactly one frame's bytes (else false), is swapped with
    // a free slot, and then holds zeros or a frame handed over earlier in this recording.
    [[nodiscard]] bool WriteVideoSwap(std::vector<std::uint8_t>& frame);
    // kAudioBlockBytes of 16-bit stereo PCM; false when the recording has no sound, and once
    // any write of the recording has failed. A failed block ends the recording as a failed
    // frame does: nothing written after a gap would keep time.
    [[nodiscard]] bool WriteAudio(const std::uint8_t* pcm);
    // Waits until every frame handed over is written (or dropped after a failure), then writes
    // the indexes and final headers; the file then plays up to the last complete frame even
    // after a failed write. False when any write of the recording failed, a frame's on the
    // worker included, or the indexes or headers could not all be written: the recording is
    // then not whole, though it plays up to its last complete frame. True when nothing is open,
    // and for an unpublished recording, which is discarded.
    [[nodiscard]] bool Close();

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
    // Under m_fileMutex: the headers' rate for this many frames whose first and last came
    // firstToLast apart; the nominal rate while no interval was measured.
    void SetVideoRateFor(std::uint32_t frames, std::chrono::microseconds firstToLast);
    // Under m_queueMutex: what is queued is dropped and no more is taken.
    void MarkFailed();
    // Under m_fileMutex: one chunk, with the rate brought up to date first.
    [[nodiscard]] bool WriteChunkTimed(int stream, const std::uint8_t* data, std::size_t size);

    // Set and cleared only while no worker runs; its writes go under m_fileMutex.
    std::unique_ptr<RiffAviFile> m_file;
    std::unique_ptr<FrameCompressor> m_compressor;  // used by the worker alone
    std::mutex m_fileMutex;
    bool m_hasAudio = false;
    int m_createError = 0;
    int m_nominalRate = 0;  // hundredths of a frame a second
    int m_audioCount = 0;
    // Under m_fileMutex: when the first and the last frame in the file were written.
    std::optional<std::chrono::steady_clock::time_point> m_firstFrameAt;
    std::chrono::steady_clock::time_point m_lastFrameAt{};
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
