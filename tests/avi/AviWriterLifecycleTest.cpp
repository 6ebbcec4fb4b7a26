// Guards AviWriter's create/write/close lifecycle: the chooser's Cancel, refused sizes and
// paths, writes outside a recording, an empty recording, a second Create.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include <filesystem>
#include <fstream>

#include "AviLayout.h"
#include "AviTestTools.h"
#include "avi/AviWriter.h"

namespace {

// Drives an AviWriter through Create, writes, Publish or Discard, and Close, and judges the
// outcome by return values, counters and what is then on disk. Create gets its compressor by
// calling a chooser; the one built here answers with a fixed kind at quality 75. The fixture
// supplies a temporary directory and one writer, and several tests reuse that writer after a
// refusal or a Close, so they also show that neither leaves it stuck. Packets and pictures are
// read back after Close or a second Create, since both finish the recording first.
CompressorChooser Choose(CompressorChoice::Kind kind, int* asked = nullptr) {
    return [kind, asked] {
        if (asked != nullptr) {
            ++*asked;
        }
        return std::optional(CompressorChoice{kind, 75});
    };
}

// Binary mode keeps the bytes untranslated, so the comparison is exact. A file that cannot be
// opened reads as an empty string, which the comparisons with known text then report as a failure.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Declaration order matters: m_path is built from m_dir, and m_writer comes last so that it is
// destroyed first, finishing or dropping an open recording while the directory object still
// exists.
class AviWriterLifecycle : public testing::Test {
protected:
    TempDir m_dir;
    std::string m_path = m_dir.File("life.avi");
    AviWriter m_writer;
};

TEST_F(AviWriterLifecycle, CancelledChooserFailsCreateAndLeavesAnOldFileUntouched) {
    { std::ofstream(m_path) << "old recording"; }
    int asked = 0;
    // An empty optional is the Cancel answer. The count proves that Create really reached the
    // chooser, so the failure below comes from the cancellation and not from an earlier check of
    // the settings.
    const CompressorChooser cancel = [&asked] {
        ++asked;
        return std::optional<CompressorChoice>();
    };
    EXPECT_FALSE(m_writer.Create(m_path, 480, 176, 144, false, cancel));
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(m_writer.IsOpen());
    EXPECT_EQ(ReadText(m_path), "old recording");
    // One full 176 x 144 picture of 3 bytes a pixel, 76032 bytes, so the write is refused for want
    // of a recording and not for a bad pointer.
    const std::uint8_t frame[176 * 144 * 3] = {};
    EXPECT_FALSE(m_writer.WriteVideo(frame));
}

TEST_F(AviWriterLifecycle, UnusableSettingsFailCreateWithoutMakingAFile) {
    struct Settings {
        const char* why;
        int rate;
        int width;
        int height;
    };
    // Each row breaks one rule and keeps the rest valid. Width 174 gives 174 * 3 = 522 bytes a
    // row, which is not a multiple of 4, while 176 gives 528, which is. 40000 x 40000 has unpadded
    // rows of 120000 bytes, but a frame would be 4,800,000,000 bytes, more than 32 bits can count.
    const Settings refused[] = {
        {"no rate", 0, 176, 144},
        {"negative rate", -480, 176, 144},
        {"no width", 480, 0, 144},
        {"no height", 480, 176, 0},
        {"rows need padding", 480, 174, 144},
        {"negative height", 480, 176, -144},
        {"too big for the indexes", 480, 40000, 40000},
    };
    for (const Settings& s : refused) {
        // Both kinds are tried because the limits hold for the writer as a whole: Motion JPEG is
        // refused the same sizes, although its compressed frames would be smaller.
        for (const auto kind :
             {CompressorChoice::Kind::FullFrames, CompressorChoice::Kind::MotionJpeg}) {
            EXPECT_FALSE(m_writer.Create(m_path, s.rate, s.width, s.height, true, Choose(kind)))
                << s.why;
            EXPECT_FALSE(m_writer.IsOpen()) << s.why;
            // The settings must be checked before the path is touched. A file made by one refused
            // case would also fail this check for the cases after it, as they share the path.
            EXPECT_FALSE(std::filesystem::exists(m_path)) << s.why;
        }
    }
}

TEST_F(AviWriterLifecycle, PathThatCannotBeCreatedFailsCreate) {
    // The settings passed with these paths are usable (268 * 3 = 804 bytes a row, a multiple of
    // 4), so the path alone causes the failure: a folder that does not exist, a name that is
    // already a directory, and an empty name.
    const std::string paths[] = {m_dir.File("no-such-folder/x.avi"), m_dir.Path(), ""};
    for (const std::string& path : paths) {
        EXPECT_FALSE(
            m_writer.Create(path, 610, 268, 294, true, Choose(CompressorChoice::Kind::FullFrames)))
            << path;
        EXPECT_FALSE(m_writer.IsOpen());
    }
}

TEST_F(AviWriterLifecycle, RecordingWithoutFramesIsAValidEmptyFile) {
    ASSERT_TRUE(
        m_writer.Create(m_path, 480, 176, 144, true, Choose(CompressorChoice::Kind::MotionJpeg)));
    EXPECT_TRUE(m_writer.IsOpen());
    EXPECT_TRUE(m_writer.Close());
    // Closing when nothing is open counts as success, so callers need not track whether they have
    // closed already.
    EXPECT_TRUE(m_writer.Close());  // harmless
    EXPECT_EQ(CheckAviLayout(m_path), "");
    const auto streams = ProbeStreams(m_path);
    // Asserted, not expected, because the lines below index both entries. Video is stream 0 and
    // sound stream 1, and both must be described in the headers even though no chunk was written
    // for either.
    ASSERT_EQ(streams.size(), 2U);
    EXPECT_EQ(streams[0].at("codec_name"), "mjpeg");
    EXPECT_EQ(streams[1].at("codec_name"), "pcm_s16le");
    // A decode needs at least one picture to learn its format, so only the packets are counted.
    EXPECT_EQ(CountPackets(m_path), (std::vector<long>{0, 0}));
}

TEST_F(AviWriterLifecycle, SoundIsRefusedWhenTheRecordingHasNone) {
    ASSERT_TRUE(
        m_writer.Create(m_path, 850, 176, 144, false, Choose(CompressorChoice::Kind::FullFrames)));
    const std::vector<std::uint8_t> pcm = TestSound(0);
    EXPECT_FALSE(m_writer.WriteAudio(pcm.data()));
    // The recording is open here, so this refusal is about the null pointer itself. Neither
    // refused write may move a counter.
    EXPECT_FALSE(m_writer.WriteVideo(nullptr));
    EXPECT_EQ(m_writer.AudioCount(), 0);
    EXPECT_EQ(m_writer.VideoCount(), 0);
    EXPECT_TRUE(m_writer.Close());
    EXPECT_EQ(ProbeStreams(m_path).size(), 1U);
    EXPECT_EQ(CheckAviLayout(m_path), "");
}

TEST_F(AviWriterLifecycle, WritesAfterCloseFailAndLeaveTheFileAlone) {
    ASSERT_TRUE(
        m_writer.Create(m_path, 850, 176, 144, true, Choose(CompressorChoice::Kind::FullFrames)));
    const std::vector<std::uint8_t> picture = TestPicture(176, 144, 0);
    const std::vector<std::uint8_t> pcm = TestSound(0);
    ASSERT_TRUE(m_writer.WriteVideo(picture.data()));
    EXPECT_TRUE(m_writer.Close());
    // Measured after Close, when the queued frame and the indexes are in the file; taken earlier,
    // the size could still grow and the comparison below would prove nothing.
    const auto size = std::filesystem::file_size(m_path);
    EXPECT_FALSE(m_writer.WriteVideo(picture.data()));
    EXPECT_FALSE(m_writer.WriteAudio(pcm.data()));
    EXPECT_EQ(std::filesystem::file_size(m_path), size);
    // One picture and no sound: the zero shows that the sound stream exists but that the refused
    // block did not reach it.
    EXPECT_EQ(CountPackets(m_path), (std::vector<long>{1, 0}));
}

TEST_F(AviWriterLifecycle, SecondCreateFinishesTheFirstRecordingAndStartsAfresh) {
    const std::string first = m_dir.File("first.avi");
    ASSERT_TRUE(
        m_writer.Create(first, 480, 176, 144, false, Choose(CompressorChoice::Kind::FullFrames)));
    const std::vector<std::uint8_t> picture = TestPicture(176, 144, 0);
    ASSERT_TRUE(m_writer.WriteVideo(picture.data()));
    ASSERT_TRUE(m_writer.WriteVideo(picture.data()));

    // There is no Close before this on purpose. Path, rate, width, sound and compressor all differ
    // from the first recording, so any setting carried over would show in the second file.
    ASSERT_TRUE(
        m_writer.Create(m_path, 610, 268, 144, true, Choose(CompressorChoice::Kind::MotionJpeg)));
    EXPECT_EQ(m_writer.VideoCount(), 0);
    const std::vector<std::uint8_t> wide = TestPicture(268, 144, 0);
    ASSERT_TRUE(m_writer.WriteVideo(wide.data()));
    EXPECT_TRUE(m_writer.Close());

    EXPECT_EQ(CheckAviLayout(first), "");
    // Both frames handed over before the second Create must be in the first file, so Create has to
    // drain the queue before it switches files.
    EXPECT_EQ(CountPackets(first), (std::vector<long>{2}));
    EXPECT_EQ(CountPackets(m_path), (std::vector<long>{1, 0}));
}

// A recording named on publish touches nothing at its path until then: discarded, it leaves
// no trace and the file it was to replace whole; published, it replaces that file.
TEST_F(AviWriterLifecycle, ARecordingNamedOnPublishReplacesNothingUntilPublished) {
    // Directory order is unspecified, so the names are compared as a list only where a single file
    // is expected; elsewhere just their number is checked.
    const auto names = [this] {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path())) {
            found.push_back(entry.path().filename().string());
        }
        return found;
    };
    { std::ofstream(m_path) << "old recording"; }
    // Discarding goes first because it must leave the old recording in place for the second pass,
    // which checks for it again before publishing.
    for (const bool publish : {false, true}) {
        SCOPED_TRACE(publish ? "published" : "discarded");
        ASSERT_TRUE(m_writer.Create(m_path, 480, 176, 144, false,
                                    Choose(CompressorChoice::Kind::FullFrames),
                                    AviNaming::OnPublish));
        EXPECT_EQ(ReadText(m_path), "old recording");
        EXPECT_EQ(names().size(), 2u) << "the new file waits beside the old one";
        if (publish) {
            // Publishing comes before the first frame, so this also shows that the recording stays
            // open and keeps taking frames after its file has been given the final name.
            ASSERT_TRUE(m_writer.Publish());
            const std::vector<std::uint8_t> picture = TestPicture(176, 144, 0);
            ASSERT_TRUE(m_writer.WriteVideo(picture.data()));
            EXPECT_TRUE(m_writer.Close());
            EXPECT_EQ(CountPackets(m_path), (std::vector<long>{1}));
        } else {
            m_writer.Discard();
            EXPECT_FALSE(m_writer.IsOpen());
            EXPECT_EQ(ReadText(m_path), "old recording");
        }
        // Holds for both passes: discarding removes the waiting file and publishing renames it, so
        // one file is left either way.
        EXPECT_EQ(names(), std::vector<std::string>{"life.avi"});
    }
    // A name taken meanwhile by another file is not replaced: the publish fails and says why.
    const std::string fresh = m_dir.File("fresh.avi");
    // Nothing exists at this path when Create runs, unlike the pass above where the old recording
    // was already there. A file that appears afterwards is therefore not one the caller agreed to
    // replace.
    ASSERT_TRUE(m_writer.Create(fresh, 480, 176, 144, false,
                                Choose(CompressorChoice::Kind::FullFrames), AviNaming::OnPublish));
    { std::ofstream(fresh) << "someone else's"; }
    EXPECT_FALSE(m_writer.Publish());
    EXPECT_EQ(m_writer.CreateError(), EEXIST);
    EXPECT_TRUE(m_writer.Close()) << "an unpublished recording is discarded";
    EXPECT_EQ(ReadText(fresh), "someone else's");
    // The earlier life.avi and the other file at fresh.avi; the recording that could not be
    // published has left nothing behind.
    EXPECT_EQ(names().size(), 2u);
}

TEST_F(AviWriterLifecycle, QualityOutsideItsRangeIsClampedNotRefused) {
    // Values below, inside and above the range. The test checks that Create accepts them and that
    // the result decodes without errors, not which quality was finally used.
    for (const int quality : {-5, 0, 1, 100, 1000}) {
        ASSERT_TRUE(m_writer.Create(m_path, 480, 176, 144, false, [quality] {
            return std::optional(CompressorChoice{CompressorChoice::Kind::MotionJpeg, quality});
        })) << quality;
        const std::vector<std::uint8_t> picture = TestPicture(176, 144, quality);
        ASSERT_TRUE(m_writer.WriteVideo(picture.data())) << quality;
        EXPECT_TRUE(m_writer.Close());
        EXPECT_EQ(DecodeErrors(m_path), "") << quality;
    }
}

// The capture hands its frames over by swapping buffers: what comes back is black at first,
// then an earlier frame, and the file holds exactly the frames handed over, in order.
TEST_F(AviWriterLifecycle, FramesSwappedInArriveInTheFileWithoutACopy) {
    ASSERT_TRUE(
        m_writer.Create(m_path, 850, 176, 144, false, Choose(CompressorChoice::Kind::FullFrames)));
    std::vector<std::vector<std::uint8_t>> pictures;
    for (int seed = 1; seed <= 3; ++seed) {
        pictures.push_back(TestPicture(176, 144, seed));
    }
    std::vector<std::uint8_t> frame = pictures[0];
    // Remembered so that a changed address after the call proves that the vectors traded storage.
    // A copy would leave the caller with the same buffer.
    const std::uint8_t* handedOver = frame.data();
    ASSERT_TRUE(m_writer.WriteVideoSwap(frame));
    EXPECT_NE(frame.data(), handedOver) << "swapped, not copied";
    // The buffer that comes back must already have the size of a frame, so the caller can compose
    // the next picture into it without resizing.
    ASSERT_EQ(frame.size(), pictures[0].size());
    EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](std::uint8_t b) { return b == 0; }));
    for (std::size_t i = 1; i < pictures.size(); ++i) {
        // Overwrites whatever the last swap returned, as a capture would; an old picture left in
        // that buffer must not reach the file.
        frame = pictures[i];
        ASSERT_TRUE(m_writer.WriteVideoSwap(frame));
    }
    // 100 bytes instead of the 76032 of a frame. A refused swap must leave the caller's vector as
    // it was, and the packet count below shows that nothing was queued for it.
    std::vector<std::uint8_t> wrongSize(100, 9);
    EXPECT_FALSE(m_writer.WriteVideoSwap(wrongSize));
    EXPECT_EQ(wrongSize, std::vector<std::uint8_t>(100, 9));
    EXPECT_TRUE(m_writer.Close());
    ASSERT_EQ(CountPackets(m_path), (std::vector<long>{3}));
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        // The pictures are stored bottom row first while the decoder delivers the top row first,
        // hence TopDown. Full frames are lossless, so exact equality can be asked for.
        EXPECT_TRUE(DecodeFrame(m_path, static_cast<int>(i)) == TopDown(pictures[i], 176, 144))
            << "frame " << i;
    }
}

// A session's writer before its first capture: nothing open, nothing to write into.
TEST(AviWriter, ANewWriterIsClosedAndRefusesWrites) {
    AviWriter writer;
    EXPECT_FALSE(writer.IsOpen());
    const std::vector<std::uint8_t> picture = TestPicture(176, 144, 0);
    EXPECT_FALSE(writer.WriteVideo(picture.data()));
    EXPECT_EQ(writer.VideoCount(), 0);
    // Close succeeds even on a writer that has never been opened.
    EXPECT_TRUE(writer.Close());  // harmless
    EXPECT_FALSE(writer.IsOpen());
}

}  // namespace
