// Guards the frame pipeline: the fetch over a real link, the latest-frame slot, the error
// count and the composing of the display buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "camtool/CameraSetup.h"
#include "camtool/FrameCompose.h"
#include "camtool/LatestFrame.h"
#include "link/Protocol.h"
#include "link/RobotLink.h"
#include "tests/support/TestSupport.h"

namespace {

class LatestFrameSlotTest : public ::testing::Test {
protected:
    void SetUp() override {
        LatestFrame().ready = false;
        LatestFrame().frameLength = kFrameBytes;
        LinkErrorCount() = 0;
    }
};

FrameBuffer FilledPicture(std::uint8_t value) {
    FrameBuffer picture;
    picture.fill(value);
    return picture;
}

TEST_F(LatestFrameSlotTest, KeepsTheWaitingFrameAndDropsTheNewOne) {
    ColorDetectMap map;
    map.fill(4);
    OnFrame(FilledPicture(1), &map);
    ASSERT_TRUE(LatestFrame().ready);
    map.fill(9);
    OnFrame(FilledPicture(2), &map);
    EXPECT_EQ(LatestFrame().picture[0], 1);
    EXPECT_EQ(LatestFrame().map[0], 4);

    LatestFrame().ready = false;  // the consumer took it
    OnFrame(FilledPicture(3), nullptr);
    EXPECT_TRUE(LatestFrame().ready);
    EXPECT_EQ(LatestFrame().picture[kFrameBytes - 1], 3);
    EXPECT_EQ(LatestFrame().map[0], 4) << "a frame without a map keeps the old map";
}

TEST_F(LatestFrameSlotTest, ErrorsOnlyCount) {
    OnLinkError("GetImageYUV10 failed");
    OnLinkError("GetColorData failed");
    EXPECT_EQ(LinkErrorCount(), 2);
    EXPECT_FALSE(LatestFrame().ready);
}

TEST(CopyPictureRows, CopiesRowForRowAndSkipsTheRestOfEachDestinationRow) {
    const std::vector<std::uint8_t> source{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};  // 2 x 2
    std::vector<std::uint8_t> destination(3 * 3 * 3, 0xEE);                         // 3 x 3
    CopyPictureRows(destination.data() + 9, source.data(), 2, 2, 3);
    const std::vector<std::uint8_t> expected{
        0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,  // row 0 untouched
        1,    2,    3,    4,    5,    6,    0xEE, 0xEE, 0xEE,  // row 1: source row 0
        7,    8,    9,    10,   11,   12,   0xEE, 0xEE, 0xEE,  // row 2: source row 1
    };
    EXPECT_EQ(destination, expected);
}

TEST_F(LatestFrameSlotTest, WithoutColourTheDisplayIsExactlyThePicture) {
    CameraSetup setup = MakeCameraSetup(kColourNone, false, false);
    for (std::size_t i = 0; i < LatestFrame().picture.size(); ++i) {
        LatestFrame().picture[i] = static_cast<std::uint8_t>(i * 7);
    }
    LatestFrame().map.fill(0xFF);
    LatestFrame().ready = true;
    ASSERT_TRUE(ComposeLatestFrame(setup));
    EXPECT_FALSE(LatestFrame().ready);
    EXPECT_TRUE(std::equal(setup.displayBuffer.begin(), setup.displayBuffer.end(),
                           LatestFrame().picture.begin()));
    EXPECT_FALSE(ComposeLatestFrame(setup)) << "nothing new waits";
}

TEST_F(LatestFrameSlotTest, TheBorderLayoutPutsThePictureBetweenTheMapRows) {
    CameraSetup setup = MakeCameraSetup(kColourBorder, false, false);
    LatestFrame().picture.fill(0x55);
    LatestFrame().map.fill(0);
    LatestFrame().ready = true;
    ASSERT_TRUE(ComposeLatestFrame(setup));
    const auto byteAt = [&](int x, int rowFromBottom) {
        return setup.displayBuffer[static_cast<std::size_t>(rowFromBottom * 268 + x) * 3u];
    };
    EXPECT_EQ(byteAt(0, 75), 0x55);
    EXPECT_EQ(byteAt(175, 218), 0x55);
    EXPECT_EQ(byteAt(176, 100), 0) << "the gap beside the picture stays black";
    EXPECT_EQ(byteAt(0, 74), 0) << "the gap below the picture stays black";
    EXPECT_EQ(byteAt(0, 71), 192) << "grey of map 4 below the picture";
    EXPECT_EQ(byteAt(0, 219), 0) << "the gap above the picture stays black";
    EXPECT_EQ(byteAt(0, 222), 192) << "grey of map 0 above the picture";
}

// The fetch over a real loopback link to the simulator.
class FetchFrameTest : public LatestFrameSlotTest {
protected:
    void SetUp() override {
        LatestFrameSlotTest::SetUp();
        m_sim = StartSimOnEphemeralPort();
        ASSERT_TRUE(m_sim.Started());
        ASSERT_TRUE(m_link.Connect(m_sim.address.data(), m_sim.port));
        m_link.SetErrorCallback(OnLinkError);
    }

    RunningSim m_sim;
    RobotLink m_link;
};

TEST_F(FetchFrameTest, DeliversEachPictureKindWithItsMapWhenAsked) {
    struct Case {
        bool jpeg;
        bool colour;
    };
    for (const Case c :
         {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        LatestFrame().ready = false;
        LatestFrame().picture.fill(0);
        LatestFrame().map.fill(0xAA);
        m_link.SetFrameMode(OnFrame, c.jpeg, c.colour);
        m_link.FetchFrame();
        ASSERT_TRUE(LatestFrame().ready) << "jpeg " << c.jpeg << " colour " << c.colour;
        EXPECT_TRUE(std::any_of(LatestFrame().picture.begin(), LatestFrame().picture.end(),
                                [](std::uint8_t b) { return b != 0; }));
        // The link blanks the first cells of the map's bottom row.
        EXPECT_EQ(LatestFrame().map[kColorMapClearedOffset] == 0, c.colour);
    }
    EXPECT_EQ(LinkErrorCount(), 0);
}

TEST_F(FetchFrameTest, AColourMapFailureLosesThePictureOfThatPass) {
    CommandFault noMap;
    noMap.zeroReplies = -1;
    m_sim->SetFault(Command::ColorMap, noMap);
    m_link.SetFrameMode(OnFrame, false, true);
    m_link.FetchFrame();
    EXPECT_FALSE(LatestFrame().ready);
    EXPECT_EQ(LinkErrorCount(), 1);

    CameraSetup setup = MakeCameraSetup(kColourSide, false, false);
    EXPECT_FALSE(ComposeLatestFrame(setup));
    EXPECT_TRUE(std::all_of(setup.displayBuffer.begin(), setup.displayBuffer.end(),
                            [](std::uint8_t b) { return b == 0; }))
        << "nothing is drawn for that pass";
}

TEST_F(FetchFrameTest, FailedStepsCountOneErrorEachAndDeliverNothing) {
    struct Case {
        const char* what;
        bool jpeg;
        std::uint8_t command;
        std::vector<std::uint8_t> payload;  // empty: the server never has a picture
    };
    const std::vector<Case> cases{
        {"a JPEG that does not decode", true, Command::Jpeg, std::vector<std::uint8_t>(100, 7)},
        {"no JPEG", true, Command::Jpeg, {}},
        {"no YUV10 record", false, Command::Yuv10, {}},
    };
    for (const Case& c : cases) {
        LinkErrorCount() = 0;
        m_sim->ClearFaults();
        if (c.payload.empty()) {
            CommandFault nothing;
            nothing.zeroReplies = -1;
            m_sim->SetFault(c.command, nothing);
        } else {
            m_sim->QueuePayload(c.command, c.payload);
        }
        m_link.SetFrameMode(OnFrame, c.jpeg, false);
        m_link.FetchFrame();
        EXPECT_FALSE(LatestFrame().ready) << c.what;
        EXPECT_EQ(LinkErrorCount(), 1) << c.what;
    }
}

}  // namespace
