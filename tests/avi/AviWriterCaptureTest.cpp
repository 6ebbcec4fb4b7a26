// Guards what a finished recording holds, as ffprobe/ffmpeg and our own layout reader see it:
// codec, size, the measured rate, frame and sound counts, pictures and sound unchanged.

#include <gtest/gtest.h>

#include <cstring>

#include "AviLayout.h"
#include "AviTestTools.h"
#include "avi/AviWriter.h"

namespace {

using Kind = CompressorChoice::Kind;

struct CaptureCase {
    const char* name;
    Kind kind;
    int width;
    int height;
    int rate;  // hundredths of a frame a second
    bool audio;
    int frames;
    int audioBlocksPerFrame;
};

// The display sizes of the three colour modes and the four recording rates.
const CaptureCase kCaptureCases[] = {
    {"FullFramesJpegNoSound", Kind::FullFrames, 176, 144, 480, false, 12, 0},
    {"FullFramesBorderMapsWithSound", Kind::FullFrames, 268, 294, 610, true, 9, 3},
    {"FullFramesMergedMapWithSound", Kind::FullFrames, 268, 144, 470, true, 7, 1},
    {"MotionJpegMergedMapNoSound", Kind::MotionJpeg, 268, 144, 850, false, 15, 0},
    {"MotionJpegPictureAloneWithSound", Kind::MotionJpeg, 176, 144, 470, true, 10, 2},
    {"MotionJpegBorderMapsWithSound", Kind::MotionJpeg, 268, 294, 610, true, 6, 4},
    // The robot may send no sound during a capture, or much of it: the streams then drift
    // seconds apart in time, which players must still follow.
    {"SoundStreamWithoutSound", Kind::FullFrames, 176, 144, 850, true, 40, 0},
    {"SoundFarAheadOfPictures", Kind::MotionJpeg, 176, 144, 480, true, 5, 40},
};

std::uint32_t ReadLe32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    std::uint32_t value = 0;
    std::memcpy(&value, &bytes[at], 4);
    return value;
}

class AviWriterCapture : public testing::TestWithParam<CaptureCase> {
protected:
    // Writes the case's frames, each followed by its sound blocks, and closes the file.
    void Record() {
        const CaptureCase& c = GetParam();
        const CompressorChoice choice{c.kind, 90};
        ASSERT_TRUE(m_writer.Create(m_path, c.rate, c.width, c.height, c.audio,
                                    [&choice] { return std::optional(choice); }));
        int block = 0;
        for (int frame = 0; frame < c.frames; ++frame) {
            m_pictures.push_back(TestPicture(c.width, c.height, frame * 11));
            ASSERT_TRUE(m_writer.WriteVideo(m_pictures.back().data()));
            for (int i = 0; i < c.audioBlocksPerFrame; ++i) {
                const std::vector<std::uint8_t> pcm = TestSound(block++);
                ASSERT_TRUE(m_writer.WriteAudio(pcm.data()));
                m_sound.insert(m_sound.end(), pcm.begin(), pcm.end());
            }
        }
        EXPECT_EQ(m_writer.VideoCount(), c.frames);
        EXPECT_EQ(m_writer.AudioCount(), block);
        EXPECT_TRUE(m_writer.Close());
        EXPECT_FALSE(m_writer.IsOpen());
    }

    TempDir m_dir;
    std::string m_path = m_dir.File("capture.avi");
    AviWriter m_writer;
    std::vector<std::vector<std::uint8_t>> m_pictures;
    std::vector<std::uint8_t> m_sound;
};

TEST_P(AviWriterCapture, FfprobeSeesTheStreamsAsRecorded) {
    const CaptureCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Record());

    const auto streams = ProbeStreams(m_path);
    ASSERT_EQ(streams.size(), c.audio ? 2U : 1U);
    const auto& video = streams[0];
    EXPECT_EQ(video.at("codec_name"), c.kind == Kind::FullFrames ? "rawvideo" : "mjpeg");
    EXPECT_EQ(video.at("width"), std::to_string(c.width));
    EXPECT_EQ(video.at("height"), std::to_string(c.height));
    EXPECT_EQ(video.at("nb_frames"), std::to_string(c.frames));
    // A player's clock is the one the headers give (measured: these frames come quickly).
    // The time base, not r_frame_rate: ffprobe rounds a guessed rate near a common one.
    std::string error;
    const AviLayout layout = ReadAviLayout(m_path, &error);
    ASSERT_EQ(error, "");
    long long num = 0;
    long long den = 0;
    ASSERT_EQ(std::sscanf(video.at("time_base").c_str(), "%lld/%lld", &num, &den), 2);
    EXPECT_EQ(num * layout.streams[0].rate, layout.streams[0].scale * den) << video.at("time_base");
    if (c.audio) {
        const auto& audio = streams[1];
        EXPECT_EQ(audio.at("codec_name"), "pcm_s16le");
        EXPECT_EQ(audio.at("sample_rate"), "16000");
        EXPECT_EQ(audio.at("channels"), "2");
        EXPECT_EQ(audio.at("sample_fmt"), "s16");
    }

    const std::vector<long> packets = CountPackets(m_path);
    ASSERT_EQ(packets.size(), streams.size());
    EXPECT_EQ(packets[0], c.frames);
    if (c.audio) {
        EXPECT_EQ(packets[1], c.frames * c.audioBlocksPerFrame);
    }
    EXPECT_EQ(DecodeErrors(m_path), "");
    EXPECT_EQ(CheckAviLayout(m_path), "");
}

TEST_P(AviWriterCapture, PicturesAndSoundComeBackTopRowFirst) {
    const CaptureCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Record());

    for (const int index : {0, c.frames - 1}) {
        const std::vector<std::uint8_t> expected =
            TopDown(m_pictures[static_cast<std::size_t>(index)], c.width, c.height);
        const std::vector<std::uint8_t> decoded = DecodeFrame(m_path, index);
        ASSERT_EQ(decoded.size(), expected.size()) << "frame " << index;
        if (c.kind == Kind::FullFrames) {
            EXPECT_TRUE(decoded == expected) << "frame " << index;
        } else {
            // A smooth picture at quality 90 comes back close; upside down it would not.
            EXPECT_LT(MeanAbsDifference(decoded, expected), 3.0) << "frame " << index;
        }
    }
    if (c.audio) {
        EXPECT_TRUE(DecodeAudio(m_path) == m_sound);
    }
}

TEST_P(AviWriterCapture, HeadersCarryTheRecordingFacts) {
    const CaptureCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Record());
    std::string error;
    const AviLayout layout = ReadAviLayout(m_path, &error);
    ASSERT_EQ(error, "");

    const auto frameBytes = static_cast<std::uint32_t>(c.width * c.height * 3);
    // The measured rate, the same in avih and strh. Each is rounded from the true frame time p:
    // microSeconds = p +- 0.5 and rate = 1e9 / p +- 0.5, so their product / 1000 is 1e6 within
    // 0.5e6 / p + 0.5 p / 1000, with p at least microSeconds - 0.5 (frames written a few hundred
    // microseconds apart make the first term large).
    const double microSeconds = layout.microSecondsPerFrame;
    const double rate = layout.streams[0].rate;
    EXPECT_NEAR(microSeconds * rate / 1000.0, 1e6,
                0.5e6 / (microSeconds - 0.5) + 0.5 * (microSeconds + 0.5) / 1000.0 + 1);
    EXPECT_EQ(layout.width, static_cast<std::uint32_t>(c.width));
    EXPECT_EQ(layout.height, static_cast<std::uint32_t>(c.height));
    EXPECT_EQ(layout.suggestedBuffer, frameBytes);
    ASSERT_EQ(layout.streams.size(), c.audio ? 2U : 1U);

    const AviLayout::Stream& video = layout.streams[0];
    const bool mjpeg = c.kind == Kind::MotionJpeg;
    EXPECT_EQ(video.type, Fcc("vids"));
    EXPECT_EQ(video.handler, mjpeg ? Fcc("MJPG") : 0U);
    EXPECT_EQ(video.scale, 1000U);
    EXPECT_EQ(video.suggestedBuffer, frameBytes);
    EXPECT_EQ(video.frame[0], 0);
    EXPECT_EQ(video.frame[1], 0);
    EXPECT_EQ(video.frame[2], c.width);
    EXPECT_EQ(video.frame[3], c.height);
    EXPECT_EQ(video.indexChunkId, mjpeg ? Fcc("00dc") : Fcc("00db"));
    ASSERT_EQ(video.format.size(), 40U);
    EXPECT_EQ(ReadLe32(video.format, 0), 40U);
    EXPECT_EQ(ReadLe32(video.format, 4), static_cast<std::uint32_t>(c.width));
    EXPECT_EQ(ReadLe32(video.format, 8), static_cast<std::uint32_t>(c.height));  // bottom-up
    EXPECT_EQ(ReadLe32(video.format, 12), 24U << 16 | 1U);                       // planes, bits
    EXPECT_EQ(ReadLe32(video.format, 16), mjpeg ? Fcc("MJPG") : 0U);
    EXPECT_EQ(ReadLe32(video.format, 20), frameBytes);

    if (c.audio) {
        const AviLayout::Stream& audio = layout.streams[1];
        EXPECT_EQ(audio.type, Fcc("auds"));
        EXPECT_EQ(audio.scale, 4U);
        EXPECT_EQ(audio.rate, 64000U);
        EXPECT_EQ(audio.sampleSize, 4U);
        EXPECT_EQ(audio.indexChunkId, Fcc("01wb"));
        const std::vector<std::uint8_t> pcmFormat = {1,    0, 2, 0, 0x80, 0x3E, 0, 0, 0,
                                                     0xFA, 0, 0, 4, 0,    16,   0, 0, 0};
        EXPECT_TRUE(audio.format == pcmFormat);
    }
}

INSTANTIATE_TEST_SUITE_P(Recordings, AviWriterCapture, testing::ValuesIn(kCaptureCases),
                         [](const testing::TestParamInfo<CaptureCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
