// Guards the frame pipeline: the session's fetch over a real link into the latest frame, its
// error count, and the composing of the display buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "camtool/CameraSession.h"
#include "camtool/CameraSetup.h"
#include "camtool/FrameCompose.h"
#include "link/Protocol.h"
#include "tests/frames/JpegFixture.h"
#include "tests/support/TestSupport.h"

namespace {

// The 2 x 2 picture goes into a 3 x 3 area, with 3 bytes to a pixel. Source rows of 6 bytes follow
// one another without a gap while the destination advances 9 bytes a row, so the last 3 bytes of
// each row written keep their 0xEE.
TEST(CopyPictureRows, CopiesRowForRowAndSkipsTheRestOfEachDestinationRow) {
    const std::vector<std::uint8_t> source{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};  // 2 x 2
    std::vector<std::uint8_t> destination(3 * 3 * 3, 0xEE);                         // 3 x 3
    // Starting at byte 9 skips one whole destination row. The last argument is the destination's
    // width in pixels, from which its 9-byte step follows.
    CopyPictureRows(destination.data() + 9, source.data(), 2, 2, 3);
    const std::vector<std::uint8_t> expected{
        0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,  // row 0 untouched
        1,    2,    3,    4,    5,    6,    0xEE, 0xEE, 0xEE,  // row 1: source row 0
        7,    8,    9,    10,   11,   12,   0xEE, 0xEE, 0xEE,  // row 2: source row 1
    };
    EXPECT_EQ(destination, expected);
}

TEST(ComposeLatestFrame, WithoutColourTheDisplayIsExactlyThePicture) {
    CameraSetup setup = MakeCameraSetup(ColourMode::None, PictureKind::Yuv10, false);
    LatestFrameSlot latest;
    for (std::size_t i = 0; i < latest.picture.size(); ++i) {
        // The cast wraps modulo 256, so byte 37 holds 259 - 256 = 3. As 7 shares no factor with
        // 256, the pattern repeats only every 256 bytes, and a picture shifted by a few bytes or
        // by one row of 528 would not match.
        latest.picture[i] = static_cast<std::uint8_t>(i * 7);
    }
    latest.map.fill(0xFF);
    latest.ready = true;
    ASSERT_TRUE(ComposeLatestFrame(setup, latest));
    // Composing uses the waiting frame up: it lowers ready, which is why the second call below
    // returns false although the slot still holds the same bytes.
    EXPECT_FALSE(latest.ready);
    EXPECT_TRUE(
        std::equal(setup.displayBuffer.begin(), setup.displayBuffer.end(), latest.picture.begin()));
    EXPECT_FALSE(ComposeLatestFrame(setup, latest)) << "nothing new waits";
}

TEST(ComposeLatestFrame, TheBorderLayoutPutsThePictureBetweenTheMapRows) {
    CameraSetup setup = MakeCameraSetup(ColourMode::Border, PictureKind::Yuv10, false);
    LatestFrameSlot latest;
    latest.picture.fill(0x55);
    // A map cell of 0 is drawn as grey 192, so the map, the picture's 0x55 and the black gaps give
    // three different bytes that the checks can tell apart.
    latest.map.fill(0);
    latest.ready = true;
    ASSERT_TRUE(ComposeLatestFrame(setup, latest));
    const auto byteAt = [&](int x, int rowFromBottom) {
        // Rows are stored from the bottom up, 268 pixels each, and the first byte of the pixel is
        // enough because the expected colours are greys. Position (0, 75) is byte 75 * 268 * 3 =
        // 60300.
        return setup.displayBuffer[static_cast<std::size_t>(rowFromBottom * 268 + x) * 3u];
    };
    EXPECT_EQ(byteAt(0, 75), 0x55);
    // The far corner of the picture: its 144 rows start at row 75 and end at 75 + 144 - 1 = 218,
    // and its 176 columns end at 175.
    EXPECT_EQ(byteAt(175, 218), 0x55);
    EXPECT_EQ(byteAt(176, 100), 0) << "the gap beside the picture stays black";
    EXPECT_EQ(byteAt(0, 74), 0) << "the gap below the picture stays black";
    EXPECT_EQ(byteAt(0, 71), 192) << "grey of map 4 below the picture";
    EXPECT_EQ(byteAt(0, 219), 0) << "the gap above the picture stays black";
    EXPECT_EQ(byteAt(0, 222), 192) << "grey of map 0 above the picture";
}

// A flat JPEG of one colour, as the robot would send it.
std::vector<std::uint8_t> FlatJpeg(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    JpegPicture picture;
    // Painting takes red, green, blue, while the decoded frame holds blue, green, red: a picture
    // made with red 255 shows it in byte 2 of the slot.
    picture.paint = [=](int /*x*/, int /*y*/, std::uint8_t* rgb) {
        rgb[0] = red;
        rgb[1] = green;
        rgb[2] = blue;
    };
    return EncodeJpeg(picture);
}

// The fetch over a real loopback link to the simulator.
class SessionFetchTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_sim = StartSimOnEphemeralPort();
        ASSERT_TRUE(m_sim.Started());
        ASSERT_TRUE(m_session->Link().Connect(m_sim.address.data(), m_sim.port));
    }

    RunningSim m_sim;
    // Declared after the simulator, so it is destroyed first and the client end of the link goes
    // before the server it is connected to.
    std::unique_ptr<CameraSession> m_session = std::make_unique<CameraSession>();
};

TEST_F(SessionFetchTest, DeliversEachPictureKindWithItsMapWhenAsked) {
    struct Case {
        PictureKind kind;
        ColourMode colour;
    };
    for (const Case c :
         {Case{PictureKind::Yuv10, ColourMode::None}, Case{PictureKind::Jpeg, ColourMode::None},
          Case{PictureKind::Yuv10, ColourMode::Border},
          Case{PictureKind::Jpeg, ColourMode::Side}}) {
        const bool colour = c.colour != ColourMode::None;
        SCOPED_TRACE(c.kind == PictureKind::Jpeg ? "JPEG" : "YUV10");
        SCOPED_TRACE(colour ? "with maps" : "without maps");
        LatestFrameSlot& latest = m_session->LatestFrame();
        latest.picture.fill(0);
        // The fill is a marker that is not 0. A cleared cell read back as 0 therefore proves that
        // this pass wrote a map, and any other value that the marker was left alone.
        latest.map.fill(0xAA);
        ASSERT_TRUE(m_session->FetchFrame(MakeCameraSetup(c.colour, c.kind, false)));
        ASSERT_TRUE(latest.ready);
        EXPECT_TRUE(std::any_of(latest.picture.begin(), latest.picture.end(),
                                [](std::uint8_t b) { return b != 0; }));
        // The link blanks the first cells of the map's bottom row; without maps the old map
        // stays.
        EXPECT_EQ(latest.map[kColorMapClearedOffset] == 0, colour);
        // The slot has to be emptied before the next case, because a fetch that finds a frame
        // still waiting drops its own and returns false.
        EXPECT_TRUE(m_session->TakeLatestFrame());
    }
    EXPECT_EQ(m_session->LinkErrorCount(), 0);
}

TEST_F(SessionFetchTest, KeepsTheWaitingFrameAndDropsTheNewOne) {
    const CameraSetup setup = MakeCameraSetup(ColourMode::None, PictureKind::Jpeg, false);
    // Each fetch consumes one queued picture, whether or not it is kept. Red is kept, blue is
    // dropped and green comes third, so seeing green at the end shows that blue was not held back
    // for later.
    m_sim->QueuePayload(Command::Jpeg, FlatJpeg(255, 0, 0));
    m_sim->QueuePayload(Command::Jpeg, FlatJpeg(0, 0, 255));
    m_sim->QueuePayload(Command::Jpeg, FlatJpeg(0, 255, 0));
    const LatestFrameSlot& latest = m_session->LatestFrame();
    const auto red = [&] { return latest.picture[2]; };  // blue, green, red
    const auto blue = [&] { return latest.picture[0]; };

    ASSERT_TRUE(m_session->FetchFrame(setup));
    // JPEG is lossy, so the colours are checked against wide limits instead of exactly 255 and 0.
    EXPECT_GT(red(), 200);
    EXPECT_FALSE(m_session->FetchFrame(setup)) << "the blue picture arrives while red waits";
    EXPECT_TRUE(latest.ready);
    EXPECT_GT(red(), 200);
    EXPECT_LT(blue(), 50);

    ASSERT_TRUE(m_session->TakeLatestFrame());
    ASSERT_TRUE(m_session->FetchFrame(setup));
    EXPECT_GT(latest.picture[1], 200) << "the green one, fetched after the red was taken";
    // A dropped frame makes the fetch return false without counting as a link error.
    EXPECT_EQ(m_session->LinkErrorCount(), 0);
}

TEST_F(SessionFetchTest, AColourMapFailureLosesThePictureOfThatPass) {
    CommandFault noMap;
    // With -1 the simulator answers every request for the map with nothing, so the fetch cannot
    // get past this step by asking again.
    noMap.zeroReplies = -1;
    m_sim->SetFault(Command::ColorMap, noMap);
    CameraSetup setup = MakeCameraSetup(ColourMode::Side, PictureKind::Yuv10, false);
    EXPECT_FALSE(m_session->FetchFrame(setup));
    EXPECT_FALSE(m_session->LatestFrame().ready);
    EXPECT_EQ(m_session->LinkErrorCount(), 1);

    EXPECT_FALSE(ComposeLatestFrame(setup, m_session->LatestFrame()));
    // The buffer starts out black and a refused compose leaves it untouched, so a single nonzero
    // byte would mean that part of the failed pass was drawn.
    EXPECT_TRUE(std::all_of(setup.displayBuffer.begin(), setup.displayBuffer.end(),
                            [](std::uint8_t b) { return b == 0; }))
        << "nothing is drawn for that pass";
}

TEST_F(SessionFetchTest, FailedStepsCountOneErrorEachAndDeliverNothing) {
    struct Case {
        const char* what;
        PictureKind kind;
        std::uint8_t command;
        std::vector<std::uint8_t> payload;  // empty: the server never has a picture
    };
    const std::vector<Case> cases{
        {"a JPEG that does not decode", PictureKind::Jpeg, Command::Jpeg,
         std::vector<std::uint8_t>(100, 7)},
        {"no JPEG", PictureKind::Jpeg, Command::Jpeg, {}},
        {"no YUV10 record", PictureKind::Yuv10, Command::Yuv10, {}},
    };
    for (const Case& c : cases) {
        // All cases share one session and one simulator. Without the reset the second case would
        // count 2 errors, and without clearing the faults an earlier case's silence would carry
        // over into the next.
        m_session->Stats().Reset();
        m_sim->ClearFaults();
        if (c.payload.empty()) {
            CommandFault nothing;
            nothing.zeroReplies = -1;
            m_sim->SetFault(c.command, nothing);
        } else {
            // A hundred bytes of 7 arrive as a complete reply but lack the JPEG start marker, so
            // here the decoding fails and not the transfer.
            m_sim->QueuePayload(c.command, c.payload);
        }
        EXPECT_FALSE(m_session->FetchFrame(MakeCameraSetup(ColourMode::None, c.kind, false)))
            << c.what;
        EXPECT_FALSE(m_session->LatestFrame().ready) << c.what;
        EXPECT_EQ(m_session->LinkErrorCount(), 1) << c.what;
    }
}

}  // namespace
