// Guards what the picture panels and the radars draw: navy before the first picture, the
// decoded camera picture and the colour maps after a tick, each made into an image once when it
// arrives and drawn unchanged by every paint, and the radar geometry.
#include <QImage>

#include <algorithm>
#include <vector>

#include "frames/ColorDetectMap.h"
#include "link/Protocol.h"
#include "monitor/core/RadarFeed.h"
#include "monitor/ui/ColorMapPanel.h"
#include "monitor/ui/PhotoPanel.h"
#include "monitor/ui/RadarPanel.h"
#include "tests/monitor/MonitorFixture.h"

namespace {

const QColor kNavy(0, 0, 128);
const QColor kGrey(192, 192, 192);

// The panel as drawn, cut to its client area.
QImage ClientImage(QFrame* panel) {
    return panel->grab(panel->contentsRect()).toImage();
}

QColor PixelAt(const QImage& image, int x, int y) {
    return image.pixelColor(x, y);
}

QColor ColourOf(std::uint32_t colour) {
    return QColor(RedOf(colour), GreenOf(colour), BlueOf(colour));
}

// Pixel (x, y), counted from the top, of a bottom-up BGR frame buffer.
QColor FramePixel(const FrameBuffer& frame, int x, int y) {
    const std::size_t at =
        static_cast<std::size_t>((kFrameHeight - 1 - y) * kFrameRowBytes + x * 3);
    return QColor(frame[at + 2], frame[at + 1], frame[at]);
}

}  // namespace

TEST_F(MonitorTest, PanelsAreSizedToTheirPicturesAndNavyBeforeTheFirstTick) {
    ASSERT_TRUE(StartMonitor());  // nobody answers: no tick ever runs
    const QImage photo = ClientImage(View().PhotoPanel());
    ASSERT_EQ(photo.size(), QSize(176, 144));
    for (const QPoint p : {QPoint(0, 0), QPoint(175, 143), QPoint(88, 72)}) {
        EXPECT_EQ(PixelAt(photo, p.x(), p.y()), kNavy);
    }
    for (int channel = 0; channel < 8; ++channel) {
        const QImage map = ClientImage(View().MapPanel(channel));
        ASSERT_EQ(map.size(), QSize(88, 72)) << channel;
        EXPECT_EQ(PixelAt(map, 0, 0), kNavy) << channel;
        EXPECT_EQ(PixelAt(map, 87, 71), kNavy) << channel;
    }
}

TEST_F(MonitorTest, TickShowsTheDecodedPictureAndTheColourMaps) {
    StartSim();
    ASSERT_TRUE(StartMonitor());
    std::vector<std::uint8_t> map(kColorMapBytes, 0);
    map[0] = 0xFF;             // top-left cell: every channel
    map[87] = 0x01;            // top-right cell: channel 0 only
    map[71 * 88 + 0] = 0xFF;   // bottom row, first 16 cells are blanked on receipt
    map[71 * 88 + 20] = 0x80;  // bottom row, cell 20: channel 7
    m_sim->QueuePayload(Command::ColorMap, map);
    const ShownPicture shown(Doc().Session());
    View().OnTimer();

    ASSERT_NE(shown.Last(), nullptr);
    const FrameBuffer& frame = *shown.Last();
    const QImage photo = ClientImage(View().PhotoPanel());
    for (const QPoint p : {QPoint(0, 0), QPoint(175, 0), QPoint(0, 143), QPoint(90, 70)}) {
        EXPECT_EQ(PixelAt(photo, p.x(), p.y()), FramePixel(frame, p.x(), p.y()))
            << p.x() << ',' << p.y();
    }

    for (int channel = 0; channel < 8; ++channel) {
        SCOPED_TRACE(channel);
        const QColor colour = ColourOf(kColorChannels[static_cast<std::size_t>(channel)].colour);
        const QImage picture = ClientImage(View().MapPanel(channel));
        EXPECT_EQ(PixelAt(picture, 0, 0), colour);
        EXPECT_EQ(PixelAt(picture, 87, 0), channel == 0 ? colour : kGrey);
        EXPECT_EQ(PixelAt(picture, 0, 71), kGrey);
        EXPECT_EQ(PixelAt(picture, 20, 71), channel == 7 ? colour : kGrey);
        EXPECT_EQ(PixelAt(picture, 40, 40), kGrey);
    }
    EXPECT_EQ(ColourOf(kColorChannels[2].colour), QColor(0, 0, 0));
}

TEST_F(MonitorTest, FailedMapFetchLeavesTheMapsAsTheyWere) {
    StartSim();
    ASSERT_TRUE(StartMonitor());
    m_sim->QueuePayload(Command::ColorMap, std::vector<std::uint8_t>(kColorMapBytes, 0x01));
    View().OnTimer();
    CommandFault refuse;
    refuse.length = 10;  // outside the map's window
    m_sim->SetFault(Command::ColorMap, refuse);
    View().OnTimer();
    EXPECT_EQ(PixelAt(ClientImage(View().MapPanel(0)), 40, 40), QColor(255, 0, 0));
    EXPECT_EQ(PixelAt(ClientImage(View().MapPanel(1)), 40, 40), kGrey);
}

namespace {

// A picture panel whose client area is exactly width x height.
template <typename Panel>
void SizeClientArea(Panel& panel, int width, int height) {
    panel.resize(width + 2, height + 2);
    panel.resize(QSize(width, height) + (panel.size() - panel.contentsRect().size()));
}

// A frame in which every pixel differs from its neighbours: blue x, green y, red x + y.
FrameBuffer PatternFrame(int shift) {
    FrameBuffer frame{};
    for (int y = 0; y < kFrameHeight; ++y) {
        for (int x = 0; x < kFrameWidth; ++x) {
            const auto at =
                static_cast<std::size_t>((kFrameHeight - 1 - y) * kFrameRowBytes + x * 3);
            frame[at] = static_cast<std::uint8_t>(x + shift);
            frame[at + 1] = static_cast<std::uint8_t>(y + shift);
            frame[at + 2] = static_cast<std::uint8_t>(x + y + shift);
        }
    }
    return frame;
}

QImage FrameImage(const FrameBuffer& frame) {
    QImage image(kFrameWidth, kFrameHeight, QImage::Format_RGB32);
    for (int y = 0; y < kFrameHeight; ++y) {
        for (int x = 0; x < kFrameWidth; ++x) {
            image.setPixelColor(x, y, FramePixel(frame, x, y));
        }
    }
    return image;
}

}  // namespace

// Painting draws the image made when the picture arrived: the same image every time (its
// cache key stays), with the picture's own pixels, whatever becomes of the caller's buffer.
TEST(PicturePanelPainting, PhotoIsConvertedOnceWhenItArrivesAndEveryPaintDrawsItUnchanged) {
    CPhotoPanel panel;
    SizeClientArea(panel, kFrameWidth, kFrameHeight);
    for (const int shift : {0, 77}) {
        SCOPED_TRACE(shift);
        FrameBuffer frame = PatternFrame(shift);
        const QImage expected = FrameImage(frame);
        const qint64 previous = panel.Picture().cacheKey();
        panel.SetPicture(frame);
        frame.fill(0);
        const qint64 made = panel.Picture().cacheKey();
        EXPECT_NE(made, previous);
        for (int paint = 0; paint < 3; ++paint) {
            EXPECT_EQ(ClientImage(&panel).convertToFormat(QImage::Format_RGB32), expected) << paint;
            EXPECT_EQ(panel.Picture().cacheKey(), made) << paint;
        }
    }
}

TEST(PicturePanelPainting, MapIsBuiltOnceWhenItArrivesAndEveryPaintDrawsItUnchanged) {
    const ColorChannel& channel = kColorChannels[3];
    CColorMapPanel panel;
    SizeClientArea(panel, 88, 72);
    panel.SetChannel(static_cast<std::uint8_t>(1u << 3), channel.colour);
    std::vector<std::uint8_t> map(kColorMapBytes, 0);
    QImage expected(88, 72, QImage::Format_RGB32);
    for (int y = 0; y < 72; ++y) {
        for (int x = 0; x < 88; ++x) {
            const bool detected = (x * 3 + y) % 5 == 0;
            map[static_cast<std::size_t>(y * 88 + x)] = detected ? 0x08 : 0xF7;
            expected.setPixelColor(x, y, detected ? ColourOf(channel.colour) : kGrey);
        }
    }
    panel.SetMap(map.data());
    std::fill(map.begin(), map.end(), 0x08);
    const qint64 made = panel.Picture().cacheKey();
    for (int paint = 0; paint < 3; ++paint) {
        EXPECT_EQ(ClientImage(&panel).convertToFormat(QImage::Format_RGB32), expected) << paint;
        EXPECT_EQ(panel.Picture().cacheKey(), made) << paint;
    }
}

// A radar whose client area is exactly width x height.
class RadarAt {
public:
    RadarAt(int width, int height, QImage background = {}) {
        m_panel.Init(kRadarKinds.data(), background);
        m_panel.resize(width + 2, height + 2);
        m_panel.resize(QSize(width, height) + (m_panel.size() - m_panel.contentsRect().size()));
    }
    CRadarPanel& Panel() { return m_panel; }
    QImage Picture() { return m_panel.grab(m_panel.contentsRect()).toImage(); }

private:
    CRadarPanel m_panel;
};

TEST(RadarPanelPainting, ShownSlotIsAFourPixelSquareAtItsPlaceOnTheGeometryOf206By100) {
    RadarAt radar(206, 100);
    radar.Panel().ShowSlot(0, +2, -2);
    const QImage picture = radar.Picture();
    ASSERT_EQ(picture.size(), QSize(206, 100));
    const QColor red(255, 0, 0);
    for (int y = 8; y < 12; ++y) {
        for (int x = 141; x < 145; ++x) {
            EXPECT_EQ(PixelAt(picture, x, y), red) << x << ',' << y;
        }
    }
    EXPECT_NE(PixelAt(picture, 145, 12), red);
    EXPECT_NE(PixelAt(picture, 140, 7), red);
    EXPECT_EQ(PixelAt(picture, 2, 90), QColor(200, 200, 200));   // outside the square
    EXPECT_EQ(PixelAt(picture, 60, 95), QColor(255, 255, 255));  // inside it
    EXPECT_EQ(PixelAt(picture, 200, 90), QColor(200, 200, 200));
    // The dotted line runs from the point to the label's end at the square's left edge
    // (53, 16): some of its pixels are red, and the label stands left of the square.
    int redOnLine = 0;
    for (int x = 60; x < 140; ++x) {
        const int y = 10 + (16 - 10) * (143 - x) / (143 - 53);
        redOnLine += PixelAt(picture, x, y) == red ? 1 : 0;
    }
    EXPECT_GT(redOnLine, 10);
    int redLabelPixels = 0;
    for (int y = 0; y < 17; ++y) {
        for (int x = 0; x < 53; ++x) {
            redLabelPixels +=
                picture.pixelColor(x, y).red() > 150 && picture.pixelColor(x, y).green() < 100 ? 1
                                                                                               : 0;
        }
    }
    EXPECT_GT(redLabelPixels, 0);
}

TEST(RadarPanelPainting, EmptyRadarShowsGreyWhiteAndTheCentredPicture) {
    QImage background(28, 35, QImage::Format_RGB32);
    background.fill(QColor(10, 20, 30));
    RadarAt radar(206, 100, background);
    const QImage picture = radar.Picture();
    // Square from x 53, picture centred in it: (53 + 36, 32) to (53 + 36 + 28, 32 + 35).
    EXPECT_EQ(PixelAt(picture, 89, 32), QColor(10, 20, 30));
    EXPECT_EQ(PixelAt(picture, 116, 66), QColor(10, 20, 30));
    EXPECT_EQ(PixelAt(picture, 88, 32), QColor(255, 255, 255));
    EXPECT_EQ(PixelAt(picture, 117, 66), QColor(255, 255, 255));
    EXPECT_EQ(PixelAt(picture, 52, 50), QColor(200, 200, 200));
}

TEST_F(MonitorTest, BallEventMovesItsSlotOnBothViews) {
    const struct {
        std::uint32_t position;
        std::uint16_t status;
        bool shown;
        int h, eyeV, topD;
    } cases[] = {
        {0x00300100, 0, true, 0, 0, -2},   // Forward, elevation 3: the middle row
        {0x00400100, 0, true, 0, +1, -2},  // elevation 4 ("Level"): one row below the middle
        {0x00000800, 0, true, +2, 0, +2},  // R Back
        {0x00008000, 0, true, -2, 0, -2},  // L Front
        {0x00300100, 2, false, 0, 0, 0},   // lost: hidden on both
    };
    ASSERT_TRUE(StartMonitor());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        const auto record = MakeSemRecord(1, 0x20101, 0, 0, 0, c.position, c.status);
        View().UpdateRadar(record.data() + 4);
        const auto& eye = View().EyeRadar()->SlotAt(0);
        const auto& top = View().TopRadar()->SlotAt(0);
        EXPECT_EQ(eye.shown, c.shown);
        EXPECT_EQ(top.shown, c.shown);
        if (c.shown) {
            EXPECT_EQ(eye.x, c.h);
            EXPECT_EQ(eye.y, c.eyeV);
            EXPECT_EQ(top.x, c.h);
            EXPECT_EQ(top.y, c.topD);
        }
    }
}

TEST_F(MonitorTest, RadarKindsFollowTheirEventsAndClearHidesEverySlot) {
    ASSERT_TRUE(StartMonitor());
    const auto hand1 = MakeSemRecord(1, 0x60203, 0, 0, 0, 0x400);
    const auto hand2 = MakeSemRecord(2, 0x20203, 0, 0, 0, 0x4000);
    const auto flesh = MakeSemRecord(3, 0x20104, 0, 0, 0, 0x400);
    View().UpdateRadar(hand1.data() + 4);
    EXPECT_EQ(View().TopRadar()->SlotAt(6).x, +2);
    View().UpdateRadar(hand2.data() + 4);
    EXPECT_EQ(View().TopRadar()->SlotAt(6).x, -2);
    View().UpdateRadar(flesh.data() + 4);
    for (int slot = 0; slot < kRadarSlots; ++slot) {
        EXPECT_EQ(View().EyeRadar()->SlotAt(slot).shown, slot == 6) << slot;
    }
    View().OnClearRadar();
    for (int slot = 0; slot < kRadarSlots; ++slot) {
        EXPECT_FALSE(View().EyeRadar()->SlotAt(slot).shown) << slot;
        EXPECT_FALSE(View().TopRadar()->SlotAt(slot).shown) << slot;
    }
    View().UpdateRadar(hand1.data() + 4);
    EXPECT_TRUE(View().EyeRadar()->SlotAt(6).shown);
}

TEST_F(MonitorTest, RadarsCarryTheirOwnBackgroundPictures) {
    ASSERT_TRUE(StartMonitor());
    // Grey around, white square, and something that is neither in the middle of each view.
    for (CRadarPanel* radar : {View().EyeRadar(), View().TopRadar()}) {
        const QImage picture = radar->grab(radar->contentsRect()).toImage();
        const int side = picture.height();
        const int x0 = (picture.width() - side) / 2;
        EXPECT_EQ(PixelAt(picture, 1, 1), QColor(200, 200, 200));
        EXPECT_EQ(PixelAt(picture, x0 + 1, 1), QColor(255, 255, 255));
        const QColor middle = PixelAt(picture, x0 + side / 2, side / 2);
        EXPECT_NE(middle, QColor(255, 255, 255));
    }
}
