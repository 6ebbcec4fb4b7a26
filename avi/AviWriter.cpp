/*
 * Records raw frames and PCM blocks into an AVI file. A frame passes through one of two slots to
 * the worker, which compresses it and writes it as stream 0, while sound goes to stream 1 straight
 * from the calling thread. m_queueMutex guards the slots, the frame count and m_failed,
 * m_fileMutex the chunk writes, and no thread holds both at once. A failed write from either side
 * sets m_failed, which ends the recording for both. Create comes before any write, and Close or
 * Discard joins the worker before the file object goes.
 */
#include "avi/AviWriter.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>
#include <vector>

#include "avi/MakeFrameCompressor.h"
#include "avi/MeasuredVideoRate.h"
#include "avi/RiffAviFile.h"
#include "base/LittleEndian.h"

namespace {

constexpr std::uint32_t kAudioSampleRate = 16000;  // a second, two 16-bit channels each
constexpr std::uint32_t kAudioBlockAlign = 4;
constexpr std::uint32_t kAudioBytesPerSecond = kAudioSampleRate * kAudioBlockAlign;

// The fields add up to 18 bytes: 2 + 2 + 4 + 4 + 2 + 2 + 2, the last being the count of extra
// bytes.
std::vector<std::uint8_t> PcmFormat() {
    std::vector<std::uint8_t> format;
    AppendLe16(format, 1);  // PCM
    AppendLe16(format, 2);  // channels
    AppendLe32(format, kAudioSampleRate);
    AppendLe32(format, kAudioBytesPerSecond);
    AppendLe16(format, kAudioBlockAlign);
    AppendLe16(format, 16);  // bits a sample
    AppendLe16(format, 0);   // no extra bytes
    return format;
}

AviStreamHeaders VideoStream(const FrameCompressor& compressor, int rate, int width, int height) {
    AviStreamHeaders stream;
    stream.type = FourCc("vids");
    stream.handler = compressor.Handler();
    // Frames a second are rate / scale, so a rate of 1500 hundredths over 100 means 15.
    stream.scale = 100;
    stream.rate = static_cast<std::uint32_t>(rate);
    stream.suggestedBufferBytes = static_cast<std::uint32_t>(width * height * 3);
    stream.frameRight = static_cast<std::int16_t>(width);
    stream.frameBottom = static_cast<std::int16_t>(height);
    const BitmapInfoHeader format = compressor.Format();
    stream.format.assign(format.begin(), format.end());
    stream.chunkId = compressor.ChunkId();
    return stream;
}

AviStreamHeaders AudioStream() {
    AviStreamHeaders stream;
    stream.type = FourCc("auds");
    stream.scale = kAudioBlockAlign;
    stream.rate = kAudioBytesPerSecond;  // 16,000 blocks a second
    // A fixed sample size lets one chunk hold many samples: a 2048-byte block is 512 of them, 32
    // ms of sound.
    stream.sampleSize = kAudioBlockAlign;
    stream.format = PcmFormat();
    // The digits are the stream's number, so sound must stay second in Create's list and be
    // written as stream 1.
    stream.chunkId = FourCc("01wb");
    return stream;
}

AviMainHeader MainHeader(int rate, int width, int height, bool audio) {
    // Widened before multiplying, since the product with rate below can pass 32 bits.
    const auto frameBytes =
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 3;
    AviMainHeader main;
    // A rate of 1500 gives 66,666 microseconds. The division needs the positive rate that Create
    // insists on.
    main.microSecondsPerFrame = static_cast<std::uint32_t>(100'000'000 / rate);
    main.maxBytesPerSecond = static_cast<std::uint32_t>(
        frameBytes * static_cast<std::uint64_t>(rate) / 100 + (audio ? kAudioBytesPerSecond : 0));
    main.suggestedBufferBytes = static_cast<std::uint32_t>(frameBytes);
    main.width = static_cast<std::uint32_t>(width);
    main.height = static_cast<std::uint32_t>(height);
    return main;
}

}  // namespace

// Defined here because the unique_ptr member needs RiffAviFile to be a complete type.
AviWriter::AviWriter() = default;

AviWriter::~AviWriter() {
    (void)Close();
}

bool AviWriter::Create(const std::string& path, int rate, int width, int height, bool audio,
                       const CompressorChooser& choose, AviNaming naming) {
    (void)Close();  // whatever it lost was the previous recording's to report
    // Cleared before the first check, so that a refusal below that involves no system call is not
    // reported with an old errno.
    m_createError = 0;
    if (rate <= 0 || !choose) {
        return false;
    }
    const std::optional<CompressorChoice> choice = choose();
    if (!choice) {
        return false;  // cancelled: nothing was created
    }
    std::unique_ptr<FrameCompressor> compressor = MakeFrameCompressor(*choice, width, height);
    if (!compressor) {
        return false;
    }
    std::vector<AviStreamHeaders> streams{VideoStream(*compressor, rate, width, height)};
    if (audio) {
        streams.push_back(AudioStream());
    }
    const auto frameBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
    // The worker first: once the file exists there is no failure left that would have to
    // remove it again.
    if (!StartWorker(frameBytes)) {
        return false;
    }
    const AviMainHeader main = MainHeader(rate, width, height, audio);
    m_file = naming == AviNaming::AtOnce
                 ? RiffAviFile::Create(path, main, std::move(streams))
                 : RiffAviFile::CreateUnnamed(path, main, std::move(streams));
    if (!m_file) {
        // Read before StopWorker, whose own calls could change errno.
        m_createError = errno;
        StopWorker();
        return false;
    }
    // The worker is already running but sleeps until a frame is queued. HandOver refuses frames
    // while m_file is null and queues them under the lock, so the worker sees the compressor set
    // here.
    m_compressor = std::move(compressor);
    m_hasAudio = audio;
    m_nominalRate = rate;
    m_audioCount = 0;
    m_firstFrameAt.reset();
    m_fileBytes = m_file->Bytes();
    return true;
}

// The counters are reset without the lock because no worker runs yet: Create has closed the
// previous recording. The size given to the slots is also the frame size that HandOver checks
// against and WriteVideo copies.
bool AviWriter::StartWorker(std::size_t frameBytes) {
    m_first = 0;
    m_queued = 0;
    m_videoCount = 0;
    m_failed = false;
    m_stopping = false;
    try {
        // Zeros, so a frame swapped out of a slot is black until this recording fills it.
        for (std::vector<std::uint8_t>& slot : m_slots) {
            slot.assign(frameBytes, 0);
        }
        m_worker = std::thread(&AviWriter::RunWorker, this);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

// Does nothing if no worker was started or it has already been joined. Otherwise it returns only
// after the worker has dealt with every queued frame.
void AviWriter::StopWorker() {
    if (!m_worker.joinable()) {
        return;
    }
    {
        // Set under the lock so that the worker cannot test its condition, miss this change and
        // then sleep through the notice.
        const std::lock_guard lock(m_queueMutex);
        m_stopping = true;
    }
    m_queueChanged.notify_all();
    m_worker.join();
}

void AviWriter::RunWorker() {
    std::unique_lock lock(m_queueMutex);
    for (;;) {
        m_queueChanged.wait(lock, [this] { return m_queued > 0 || m_stopping; });
        if (m_queued == 0) {
            return;  // stopping, and every frame handed over is dealt with
        }
        // After a failure the rest are dropped: a frame after a gap would play in the
        // wrong place.
        bool written = false;
        if (!m_failed) {
            // The frame stays counted in m_queued while the lock is released, so HandOver cannot
            // pick its slot during the encode.
            const std::vector<std::uint8_t>& frame = m_slots[static_cast<std::size_t>(m_first)];
            lock.unlock();
            written = CompressAndWrite(frame);
            lock.lock();
        }
        if (!written) {
            MarkFailed();
            // HandOver counted the frame in advance, so a lost one is taken back. If 10 were
            // handed over and the ninth fails with the tenth still queued, the count ends at 8.
            --m_videoCount;
        }
        m_first = (m_first + 1) % kSlots;
        --m_queued;
        m_queueChanged.notify_all();
    }
}

// Compression runs before the file lock is taken, so sound can be written during a long encode.
bool AviWriter::CompressAndWrite(const std::vector<std::uint8_t>& frame) {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    if (!m_compressor->Compress(frame.data(), &data, &size)) {
        return false;
    }
    const std::lock_guard lock(m_fileMutex);
    return WriteChunkTimed(0, data, size);
}

// Scale and rate are set as a pair, because the measured rate and the nominal one use different
// scales.
void AviWriter::SetVideoRateFor(std::uint32_t frames, std::chrono::microseconds firstToLast) {
    if (const std::optional<VideoRate> measured = MeasuredVideoRate(frames, firstToLast)) {
        m_file->SetVideoRate(0, VideoRate::kScale, measured->rate, measured->microSecondsPerFrame);
    } else {
        m_file->SetVideoRate(0, 100, static_cast<std::uint32_t>(m_nominalRate),
                             static_cast<std::uint32_t>(100'000'000 / m_nominalRate));
    }
}

bool AviWriter::WriteChunkTimed(int stream, const std::uint8_t* data, std::size_t size) {
    if (stream != 0) {
        const bool written = m_file->WriteChunk(stream, data, size);
        // Refreshed after a failed write too; the atomic copy lets FileBytes be read without the
        // file lock.
        m_fileBytes = m_file->Bytes();
        return written;
    }
    // The rate counts this frame already, so that a header rewrite on the way describes it.
    const auto now = std::chrono::steady_clock::now();
    // The first frame measures from itself, an interval of zero.
    const auto first = m_firstFrameAt.value_or(now);
    SetVideoRateFor(m_file->ChunkCount(0) + 1,
                    std::chrono::duration_cast<std::chrono::microseconds>(now - first));
    const bool written = m_file->WriteChunk(stream, data, size);
    m_fileBytes = m_file->Bytes();
    if (written) {
        // The times move only for a frame that reached the file, so a lost one does not stretch
        // the interval Close measures.
        m_firstFrameAt = first;
        m_lastFrameAt = now;
    }
    return written;
}

// Copies a whole slot, so displayBuffer must hold at least one full frame.
bool AviWriter::WriteVideo(const std::uint8_t* displayBuffer) {
    if (displayBuffer == nullptr) {
        return false;
    }
    return HandOver([displayBuffer](std::vector<std::uint8_t>& slot) {
        std::memcpy(slot.data(), displayBuffer, slot.size());
    });
}

// Only the vectors' storage changes hands, so the size check must come first: a slot of another
// size would break every later frame.
bool AviWriter::WriteVideoSwap(std::vector<std::uint8_t>& frame) {
    return HandOver([&frame](std::vector<std::uint8_t>& slot) { slot.swap(frame); }, frame.size());
}

// The slot is filled without the lock, so the worker can go on meanwhile. That relies on frames
// coming from one thread at a time, since two overlapping calls would pick the same slot.
template <typename Fill>
bool AviWriter::HandOver(Fill&& fill, std::optional<std::size_t> frameBytes) {
    if (!m_file || (frameBytes && *frameBytes != m_slots[0].size())) {
        return false;
    }
    std::unique_lock lock(m_queueMutex);
    m_queueChanged.wait(lock, [this] { return m_queued < kSlots || m_failed; });
    if (m_failed) {
        // The worker drops what is still queued; once that is done VideoCount is final.
        m_queueChanged.wait(lock, [this] { return m_queued == 0; });
        return false;
    }
    // The choice holds even if the worker finishes a frame during the fill: m_first 0 with 1
    // queued gives slot 1, and so does m_first 1 with none queued.
    std::vector<std::uint8_t>& slot =
        m_slots[static_cast<std::size_t>((m_first + m_queued) % kSlots)];
    lock.unlock();
    fill(slot);
    lock.lock();
    // If the recording failed during the fill, the frame is still queued and true returned; the
    // worker then drops it and takes back the count.
    ++m_queued;
    ++m_videoCount;
    lock.unlock();
    m_queueChanged.notify_all();
    return true;
}

bool AviWriter::WriteAudio(const std::uint8_t* pcm) {
    if (!m_file || !m_hasAudio || pcm == nullptr) {
        return false;
    }
    {
        // Released before the file lock is taken, so waiting for the worker's write never blocks
        // the queue.
        const std::lock_guard lock(m_queueMutex);
        if (m_failed) {
            return false;
        }
    }
    bool written = false;
    {
        const std::lock_guard lock(m_fileMutex);
        written = WriteChunkTimed(1, pcm, kAudioBlockBytes);
    }
    if (!written) {
        const std::lock_guard lock(m_queueMutex);
        MarkFailed();
        return false;
    }
    ++m_audioCount;
    return true;
}

// The notice also wakes a HandOver waiting for a free slot, which then gives up.
void AviWriter::MarkFailed() {
    m_failed = true;
    m_queueChanged.notify_all();
}

bool AviWriter::Publish() {
    if (!m_file) {
        return false;
    }
    // The worker may be writing a frame at this moment. A recording that already has its name
    // succeeds without a second attempt.
    const std::lock_guard lock(m_fileMutex);
    if (!m_file->Published() && !m_file->Publish()) {
        m_createError = errno;
        return false;
    }
    return true;
}

void AviWriter::Discard() {
    if (!m_file || m_file->Published()) {
        return;
    }
    // The worker uses both the file and the compressor, so it must end before either goes. Frames
    // still queued are processed first.
    StopWorker();
    m_file->Discard();
    m_file.reset();
    m_fileBytes = 0;
    m_compressor.reset();
}

bool AviWriter::Close() {
    if (m_file && !m_file->Published()) {
        Discard();
        return true;
    }
    // With the worker joined, the file calls below need no lock.
    StopWorker();
    bool finished = true;
    if (m_file) {
        {
            const std::lock_guard lock(m_queueMutex);
            finished = !m_failed;  // a write that failed quietly on the worker shows here
        }
        const std::uint32_t frames = m_file->ChunkCount(0);
        // With no frame written the interval is zero, whatever m_lastFrameAt still holds from an
        // earlier recording.
        SetVideoRateFor(frames, std::chrono::duration_cast<std::chrono::microseconds>(
                                    m_lastFrameAt - m_firstFrameAt.value_or(m_lastFrameAt)));
        // On failure the headers still describe what is complete.
        finished = m_file->Finish() && finished;
        m_fileBytes = m_file->Bytes();
        m_file.reset();
    }
    m_compressor.reset();
    return finished;
}

int AviWriter::VideoCount() const {
    const std::lock_guard lock(m_queueMutex);
    return m_videoCount;
}
