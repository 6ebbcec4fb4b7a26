/*
 * Records compressed pictures and optional sound into one AVI file. Create asks for a compressor,
 * describes the streams and opens the file; WriteVideo and WriteAudio then append chunks, and
 * Close finishes the headers and drops both file and compressor. An open m_file marks a recording
 * in progress, and the writes refuse without it. The helpers above the class methods only fill in
 * header values.
 */
#include "camtool/AviWriter.h"

#include <vector>

#include "camtool/RiffAviFile.h"

namespace {

constexpr std::uint32_t kAudioSampleRate = 16000;  // a second, two 16-bit channels each
constexpr std::uint32_t kAudioBlockAlign = 4;
constexpr std::uint32_t kAudioBytesPerSecond = kAudioSampleRate * kAudioBlockAlign;

// Builds the 18-byte wave format block byte by byte, low byte first, so the result does not depend
// on the machine's byte order.
std::vector<std::uint8_t> PcmFormat() {
    std::vector<std::uint8_t> format;
    auto le16 = [&format](std::uint32_t value) {
        format.push_back(static_cast<std::uint8_t>(value));
        format.push_back(static_cast<std::uint8_t>(value >> 8));
    };
    auto le32 = [&le16](std::uint32_t value) {
        le16(value & 0xFFFF);
        le16(value >> 16);
    };
    le16(1);  // PCM
    le16(2);  // channels
    le32(kAudioSampleRate);
    le32(kAudioBytesPerSecond);
    le16(kAudioBlockAlign);
    le16(16);  // bits a sample
    le16(0);   // no extra bytes
    return format;
}

AviStreamSpec VideoStream(const FrameCompressor& compressor, int rate, int width, int height) {
    AviStreamSpec spec;
    spec.type = FourCc("vids");
    spec.handler = compressor.Handler();
    // Frames a second are rate / scale, so a rate of 2500 over 100 gives 25.
    spec.scale = 100;
    spec.rate = static_cast<std::uint32_t>(rate);
    spec.suggestedBufferBytes = static_cast<std::uint32_t>(width * height * 3);
    spec.frameRight = static_cast<std::int16_t>(width);
    spec.frameBottom = static_cast<std::int16_t>(height);
    const BitmapInfoHeader format = compressor.Format();
    spec.format.assign(format.begin(), format.end());
    spec.chunkId = compressor.ChunkId();
    return spec;
}

AviStreamSpec AudioStream() {
    AviStreamSpec spec;
    spec.type = FourCc("auds");
    spec.scale = kAudioBlockAlign;
    spec.rate = kAudioBytesPerSecond;  // 16,000 blocks a second
    spec.sampleSize = kAudioBlockAlign;
    spec.format = PcmFormat();
    spec.chunkId = FourCc("01wb");
    return spec;
}

AviMainSpec MainHeader(int rate, int width, int height, bool audio) {
    const auto frameBytes =
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 3;
    AviMainSpec main;
    // The rate is in hundredths of a frame, hence 100 million: 2500 gives 40,000 microseconds a
    // frame. Create refuses a rate of zero or less before this division.
    main.microSecondsPerFrame = static_cast<std::uint32_t>(100'000'000 / rate);
    main.maxBytesPerSecond = static_cast<std::uint32_t>(
        frameBytes * static_cast<std::uint64_t>(rate) / 100 + (audio ? kAudioBytesPerSecond : 0));
    main.suggestedBufferBytes = static_cast<std::uint32_t>(frameBytes);
    main.width = static_cast<std::uint32_t>(width);
    main.height = static_cast<std::uint32_t>(height);
    return main;
}

}  // namespace

AviWriter::AviWriter() = default;

AviWriter::~AviWriter() {
    Close();
}

bool AviWriter::Create(const std::string& path, int rate, int width, int height, bool audio,
                       const CompressorChooser& choose) {
    Close();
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
    // The order fixes the stream numbers: video is 0 and sound is 1, as WriteVideo and WriteAudio
    // pass them to WriteChunk.
    std::vector<AviStreamSpec> streams{VideoStream(*compressor, rate, width, height)};
    if (audio) {
        streams.push_back(AudioStream());
    }
    m_file = RiffAviFile::Create(path, MainHeader(rate, width, height, audio), std::move(streams));
    if (!m_file) {
        return false;
    }
    // Members change only once the file exists, so a failed Create leaves the writer closed.
    m_compressor = std::move(compressor);
    m_hasAudio = audio;
    m_videoCount = 0;
    m_audioCount = 0;
    return true;
}

bool AviWriter::WriteVideo(const std::uint8_t* displayBuffer) {
    if (!m_file || displayBuffer == nullptr) {
        return false;
    }
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    if (!m_compressor->Compress(displayBuffer, &data, &size) ||
        !m_file->WriteChunk(0, data, size)) {
        return false;
    }
    // Only frames that were both compressed and written count.
    ++m_videoCount;
    return true;
}

bool AviWriter::WriteAudio(const std::uint8_t* pcm) {
    if (!m_file || !m_hasAudio || pcm == nullptr || !m_file->WriteChunk(1, pcm, kAudioBlockBytes)) {
        return false;
    }
    ++m_audioCount;
    return true;
}

void AviWriter::Close() {
    // Finish must run before the reset, while the file object still exists. The counts stay
    // readable after closing, until the next successful Create zeroes them.
    if (m_file) {
        (void)m_file->Finish();  // what could be written is described by the headers
        m_file.reset();
    }
    m_compressor.reset();
}

AviWriter& TheAviWriter() {
    static AviWriter s_writer;
    return s_writer;
}
