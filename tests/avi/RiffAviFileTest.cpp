// Guards the RIFF layer: AVIX continuation RIFFs with their OpenDML indexes, a full super
// index, padding of odd chunks, and headers kept current for a writer that dies.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "AviLayout.h"
#include "AviTestTools.h"
#include "avi/FrameCompressor.h"
#include "avi/RiffAviFile.h"

namespace {

// Builds AVI files chunk by chunk through RiffAviFile, without AviWriter or its worker, and then
// reads them back with a layout checker and a decoder. The helpers describe one raw video stream
// and one sound stream; their order in the list given to Create is the stream number that
// WriteChunk takes. Small limits in RiffAviOptions force continuation RIFFs and a full index with
// a few frames instead of gigabytes. Finish completes the file and is needed for the strict layout
// check, so the tests in which it fails or never runs use the lenient one.
constexpr int kWidth = 176;
constexpr int kHeight = 144;
constexpr std::size_t kFrameBytes = kWidth * kHeight * 3;

// Rate over scale is the frame rate: 850 / 100 = 8.5 frames a second. The digits in the chunk id
// are the stream number, so this stream has to come first in the list passed to Create. The buffer
// size is one whole frame, as each chunk holds one uncompressed picture.
AviStreamHeaders RawVideoStream() {
    AviStreamHeaders stream;
    stream.type = FourCc("vids");
    stream.scale = 100;
    stream.rate = 850;
    stream.suggestedBufferBytes = kFrameBytes;
    stream.frameRight = kWidth;
    stream.frameBottom = kHeight;
    const BitmapInfoHeader format = MakeBitmapInfoHeader(kWidth, kHeight, 0, kFrameBytes);
    stream.format.assign(format.begin(), format.end());
    stream.chunkId = FourCc("00db");
    return stream;
}

// Sound is counted in sample blocks of 4 bytes, so 64000 / 4 gives 16000 blocks a second. The id
// starts with 01, which ties this stream to second place in the list, after the video.
AviStreamHeaders PcmStream() {
    AviStreamHeaders stream;
    stream.type = FourCc("auds");
    stream.scale = 4;
    stream.rate = 64000;
    stream.sampleSize = 4;
    stream.format = {1, 0, 2, 0, 0x80, 0x3E, 0, 0, 0, 0xFA, 0, 0, 4, 0, 16, 0, 0, 0};
    stream.chunkId = FourCc("01wb");
    return stream;
}

AviMainHeader MainHeader() {
    AviMainHeader main;
    // The same 8.5 frames a second as the video stream, as a duration: 100,000,000 / 850 = 117647
    // microseconds, rounded down. Change it together with the stream's rate, or the two headers
    // disagree.
    main.microSecondsPerFrame = 100'000'000 / 850;
    main.suggestedBufferBytes = kFrameBytes;
    main.width = kWidth;
    main.height = kHeight;
    return main;
}

class RiffAviFileTest : public testing::Test {
protected:
    TempDir m_dir;
    std::string m_path = m_dir.File("riff.avi");
};

TEST_F(RiffAviFileTest, SmallRiffLimitContinuesInIndexedAvixRiffs) {
    RiffAviOptions options;
    // A frame is 76032 bytes, so three take 228096 of the 307200 allowed and the rest is left for
    // sound, headers and indexes.
    options.riffLimitBytes = 300 * 1024;  // three frames a RIFF
    auto file = RiffAviFile::Create(m_path, MainHeader(), {RawVideoStream(), PcmStream()}, options);
    ASSERT_NE(file, nullptr);
    std::vector<std::uint8_t> sound;
    std::vector<std::uint8_t> lastPicture;
    for (int frame = 0; frame < 20; ++frame) {
        lastPicture = TestPicture(kWidth, kHeight, frame);
        ASSERT_TRUE(file->WriteChunk(0, lastPicture.data(), lastPicture.size()));
        // Two sound blocks follow each picture, numbered without gaps: frame 0 writes 0 and 1,
        // frame 19 writes 38 and 39. That makes the 40 sound packets expected below.
        for (int block = 2 * frame; block < 2 * frame + 2; ++block) {
            const std::vector<std::uint8_t> pcm = TestSound(block);
            ASSERT_TRUE(file->WriteChunk(1, pcm.data(), pcm.size()));
            sound.insert(sound.end(), pcm.begin(), pcm.end());
        }
    }
    // Twenty frames at three a RIFF need seven; the looser bound leaves room for a change in how
    // much the overhead takes.
    EXPECT_GE(file->RiffCount(), 6);
    ASSERT_TRUE(file->Finish());

    EXPECT_EQ(CheckAviLayout(m_path), "");
    EXPECT_EQ(CountPackets(m_path), (std::vector<long>{20, 40}));
    EXPECT_EQ(DecodeErrors(m_path), "");
    // The last picture lies in the last RIFF, so it is found only if the continuation RIFFs can be
    // followed to the end.
    EXPECT_TRUE(DecodeFrame(m_path, 19) == TopDown(lastPicture, kWidth, kHeight));
    EXPECT_TRUE(DecodeAudio(m_path) == sound);
    std::string error;
    const AviLayout layout = ReadAviLayout(m_path, &error);
    ASSERT_EQ(error, "");
    for (const AviLayout::Riff& riff : layout.riffs) {
        // The limit covers the whole RIFF, so the writer must start a new one before a chunk would
        // overrun it, not after.
        EXPECT_LE(riff.bytes, options.riffLimitBytes);
    }
}

TEST_F(RiffAviFileTest, FullSuperIndexRefusesMoreChunksAndLeavesAValidFile) {
    RiffAviOptions options;
    // Two frames take 152064 of 204800 bytes and a third would need 228096. With two super index
    // entries, only the first two RIFFs, about four frames, can be indexed.
    options.riffLimitBytes = 200 * 1024;  // two frames a RIFF
    options.superIndexEntries = 2;
    auto file = RiffAviFile::Create(m_path, MainHeader(), {RawVideoStream()}, options);
    ASSERT_NE(file, nullptr);
    const std::vector<std::uint8_t> picture = TestPicture(kWidth, kHeight, 3);
    int written = 0;
    // The bound of 50 ends the loop even if WriteChunk never refuses, and the check below then
    // fails instead of the test filling the disk.
    while (written < 50 && file->WriteChunk(0, picture.data(), picture.size())) {
        ++written;
    }
    EXPECT_LT(written, 50);
    EXPECT_GE(written, 3);
    EXPECT_FALSE(file->Finish()) << "the last RIFF has no room in the super index";

    // The unindexed last RIFF is left out of strict checking; what the indexes list is right.
    EXPECT_EQ(CheckAviLayout(m_path, false), "");
    EXPECT_EQ(DecodeErrors(m_path), "");
}

TEST_F(RiffAviFileTest, OddChunksArePaddedAndIndexedWithTheirOwnSize) {
    auto file = RiffAviFile::Create(m_path, MainHeader(), {RawVideoStream(), PcmStream()});
    ASSERT_NE(file, nullptr);
    const std::vector<std::uint8_t> bytes(1001, 0x5A);
    // RIFF chunks start on even offsets, so an odd one is followed by a pad byte that its size
    // does not count: 7 bytes occupy 8 but are indexed as 7. The empty chunk must be accepted too,
    // and 1001 is the full length of the buffer.
    for (const std::size_t size :
         {std::size_t{1}, std::size_t{0}, std::size_t{7}, std::size_t{1001}}) {
        ASSERT_TRUE(file->WriteChunk(1, bytes.data(), size)) << size;
    }
    ASSERT_TRUE(file->Finish());
    EXPECT_EQ(CheckAviLayout(m_path), "");
}

TEST_F(RiffAviFileTest, ChunkForAMissingStreamIsRefused) {
    auto file = RiffAviFile::Create(m_path, MainHeader(), {RawVideoStream()});
    ASSERT_NE(file, nullptr);
    const std::uint8_t byte = 0;
    // With one stream, 0 is the only valid number, so these try the first one past the end and a
    // negative one. Finish succeeding afterwards shows that a refusal does not spoil the file.
    EXPECT_FALSE(file->WriteChunk(1, &byte, 1));
    EXPECT_FALSE(file->WriteChunk(-1, &byte, 1));
    EXPECT_TRUE(file->Finish());
    EXPECT_EQ(CheckAviLayout(m_path), "");
    EXPECT_FALSE(file->Finish()) << "a second finish has no file left";
}

// A writer that dies without finishing leaves headers as of its last refresh; with a refresh
// after every chunk that is everything it wrote.
TEST_F(RiffAviFileTest, WriterThatDiesLeavesEveryRefreshedChunkPlayable) {
    constexpr int kFrames = 8;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        RiffAviOptions options;
        // A zero interval makes a refresh due at every chunk, so the state on disk at the exit
        // does not depend on timing.
        options.headerRefresh = std::chrono::milliseconds(0);
        auto file =
            RiffAviFile::Create(m_path, MainHeader(), {RawVideoStream(), PcmStream()}, options);
        const std::vector<std::uint8_t> picture = TestPicture(kWidth, kHeight, 1);
        const std::vector<std::uint8_t> pcm = TestSound(1);
        // The child reports through its exit code, since a failed assertion in it would not reach
        // the parent's test result. A failed Create skips the loop and ends as 1.
        bool ok = file != nullptr;
        for (int frame = 0; ok && frame < kFrames; ++frame) {
            if (frame == kFrames / 2) {
                // 25000 / 1000 is 25 frames a second, or 40000 microseconds a frame. Set halfway,
                // it reaches the disk only if the refreshes of the later chunks rewrite the rate
                // as well as the counts.
                file->SetVideoRate(0, 1000, 25000, 40000);  // the rate measured so far
            }
            ok = file->WriteChunk(0, picture.data(), picture.size()) &&
                 file->WriteChunk(1, pcm.data(), pcm.size());
        }
        _exit(ok ? 0 : 1);  // no Finish, no destructor: as if killed
    }
    int status = 0;
    // Waiting for the child comes first: the file may be read only once its writer is gone. The
    // exit code then rules out a child that failed before writing all its chunks.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    EXPECT_EQ(ReadAvihTotalFrames(m_path), kFrames);
    EXPECT_EQ(CheckAviLayout(m_path, false), "");
    // The last rewrite's rate, in both places a player may read it.
    std::string error;
    const AviLayout layout = ReadAviLayout(m_path, &error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(layout.microSecondsPerFrame, 40000U);
    EXPECT_EQ(layout.streams[0].scale, 1000U);
    EXPECT_EQ(layout.streams[0].rate, 25000U);
    // The sound stream keeps its own scale, so the new rate was applied to stream 0 alone.
    EXPECT_EQ(layout.streams[1].scale, 4U);
    EXPECT_EQ(ProbeStreams(m_path)[0].at("r_frame_rate"), "25/1");
    EXPECT_EQ(CountPackets(m_path), (std::vector<long>{kFrames, kFrames}));
    EXPECT_EQ(DecodeErrors(m_path), "");
}

}  // namespace
