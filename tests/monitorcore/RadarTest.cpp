// Guards the radar feed (event to slot and coordinates) and the radar drawing geometry.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>

#include "monitor/core/RadarFeed.h"
#include "monitor/core/RadarGeometry.h"
#include "tests/monitorcore/SemBody.h"

namespace {

// Checks two stages of the radar: RadarUpdateFor turns an event body into a slot with coordinates
// h, v and d, and the geometry functions turn a client size into a layout and that into pixels.
// Feed cases start from named fields and pass through MakeSemBody, so they cover the byte layout
// too. The drawing tests after the layout test all use a 206 by 100 client area, whose x0 of 53,
// unit of 20 and centre (103, 50) explain their expected numbers.
bool operator==(const RadarUpdate& a, const RadarUpdate& b) {
    return a.slot == b.slot && a.hide == b.hide && a.h == b.h && a.v == b.v && a.d == b.d;
}

struct FeedCase {
    const char* what;
    SemFields fields;
    // Empty when the event has no slot on the radar.
    std::optional<RadarUpdate> update;
};

// Bits 8 to 15 of position give h and d: 0x0200, 0x0400 and 0x0800 mean h 2; 0x2000, 0x4000 and
// 0x8000 mean h -2; 0x8000, 0x0100 and 0x0200 mean d -2; 0x0800, 0x1000 and 0x2000 mean d 2. Bits
// 20 to 27 hold the elevation, and v is that minus 3 for 1 to 5, otherwise 0. So 0x00400100 has
// elevation 4 and v 1, with d -2. Status 2 sets hide and leaves the coordinates 0, whatever the
// position says.
const FeedCase kFeedCases[] = {
    {"ball ahead at elevation 3",
     {.code = 0x20101, .position = 0x00300100},
     RadarUpdate{0, false, 0, 0, -2}},
    {"ball ahead at elevation 4, named Level in the log",
     {.code = 0x20101, .position = 0x00400100},
     RadarUpdate{0, false, 0, 1, -2}},
    {"lost ball hides its slot",
     {.code = 0x20101, .position = 0x00400100, .status = 2},
     RadarUpdate{0, true, 0, 0, 0}},
    {"other status values show", {.code = 0x60101, .status = 1}, RadarUpdate{0, false, 0, 0, 0}},
    {"right back", {.code = 0x20102, .position = 0x0800}, RadarUpdate{1, false, 2, 0, 2}},
    {"left front", {.code = 0x60103, .position = 0x8000}, RadarUpdate{2, false, -2, 0, -2}},
    {"right front", {.code = 0x20106, .position = 0x0200}, RadarUpdate{3, false, 2, 0, -2}},
    {"right", {.code = 0x20201, .position = 0x0400}, RadarUpdate{4, false, 2, 0, 0}},
    {"back", {.code = 0x20202, .position = 0x1000}, RadarUpdate{5, false, 0, 0, 2}},
    {"hand, first code, left back",
     {.code = 0x20203, .position = 0x2000},
     RadarUpdate{6, false, -2, 0, 2}},
    {"hand, second code, left",
     {.code = 0x60203, .position = 0x4000},
     RadarUpdate{6, false, -2, 0, 0}},
    {"face highest", {.code = 0x22001, .position = 0x00100000}, RadarUpdate{7, false, 0, -2, 0}},
    {"owner high", {.code = 0x12101, .position = 0x00200000}, RadarUpdate{8, false, 0, -1, 0}},
    {"moving object lowest",
     {.code = 0x20207, .position = 0x00500000},
     RadarUpdate{9, false, 0, 2, 0}},
    {"voice below, named Below in the log, stays level",
     {.code = 0x10301, .position = 0x00800000},
     RadarUpdate{10, false, 0, 0, 0}},
    {"elevation 255 stays level",
     {.code = 0x10301, .position = 0x0FF00000},
     RadarUpdate{10, false, 0, 0, 0}},
    {"elevation reads bits 20 to 27 only",
     {.code = 0x10301, .position = 0xF0100000},
     RadarUpdate{10, false, 0, -2, 0}},
    {"right wins over left, ahead over behind",
     {.code = 0x20101, .position = 0xFF00},
     RadarUpdate{0, false, 2, 0, -2}},
    {"distance bits are not used",
     {.code = 0x20101, .position = 0x0000000F},
     RadarUpdate{0, false, 0, 0, 0}},
    {"flesh is not on the radar", {.code = 0x20104, .position = 0x0100}, std::nullopt},
    {"new colour is not on the radar", {.code = 0x60105, .status = 2}, std::nullopt},
    {"mood events are not on the radar", {.code = 0x20A01}, std::nullopt},
};

TEST(RadarUpdateFor, GivesSlotAndCoordinatesForEachCase) {
    for (const FeedCase& c : kFeedCases) {
        const SemBody body = MakeSemBody(c.fields);
        const auto update = RadarUpdateFor(body.data());
        // Stops at a mismatch, so the branch below can dereference both optionals.
        ASSERT_EQ(update.has_value(), c.update.has_value()) << c.what;
        if (update) {
            // The comparison is written out here, where the operator in the unnamed namespace is
            // visible; a gtest comparison template would search RadarUpdate's own namespace and
            // miss it.
            EXPECT_TRUE(*update == *c.update)
                << c.what << ": slot " << update->slot << " hide " << update->hide << " h "
                << update->h << " v " << update->v << " d " << update->d;
        }
    }
}

TEST(RadarKinds, LabelsAndColoursFollowTheSlots) {
    struct Kind {
        std::size_t slot;
        const char* label;
        std::uint32_t colour;  // 0x00BBGGRR
    };
    // The index is the slot RadarUpdateFor gives: code 0x20203 yields slot 6, labelled HAND. Red
    // sits in the lowest byte, so 0x006464F0 is red 240, green 100, blue 100.
    const Kind kinds[] = {
        {0, "BALL", 0x000000FFU},  // red
        {1, "FAV", 0x00FF0000U},   // blue
        {6, "HAND", 0x006464F0U},
        {10, "VOICE", 0x00808080U},
    };
    for (const Kind& k : kinds) {
        EXPECT_STREQ(kRadarKinds[k.slot].label, k.label) << "slot " << k.slot;
        EXPECT_EQ(kRadarKinds[k.slot].colour, k.colour) << "slot " << k.slot;
    }
}

// The square's side is the client height; its left edge centres it across the width, and the
// label rows and radar units are a sixth and a fifth of the side, all truncated toward zero.
TEST(RadarGeometry, LaysOutTheSquareForEachClientArea) {
    struct LayoutCase {
        const char* what;
        int width, height;
        RadarLayout layout;
    };
    // For 206 by 100, x0 is (206 - 100) / 2 = 53, labelStep 100 / 6 = 16 and unit 100 / 5 = 20. In
    // the narrow case x0 is negative, so the square sticks out on both sides of the client area.
    const LayoutCase cases[] = {
        {"206 by 100", 206, 100, {53, 16, 20, 103, 50, 100}},
        {"odd 207 by 101", 207, 101, {53, 16, 20, 103, 50, 101}},
        {"narrow 60 by 65, taller than wide: -5 / 2 is -2", 60, 65, {-2, 10, 13, 30, 32, 65}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.what);
        const RadarLayout layout = ComputeRadarLayout(c.width, c.height);
        EXPECT_EQ(layout.x0, c.layout.x0);
        EXPECT_EQ(layout.labelStep, c.layout.labelStep);
        EXPECT_EQ(layout.unit, c.layout.unit);
        EXPECT_EQ(layout.centreX, c.layout.centreX);
        EXPECT_EQ(layout.centreY, c.layout.centreY);
        EXPECT_EQ(layout.side, c.layout.side);
    }
}

TEST(RadarGeometry, DrawsAPointAsASquareOfFourPixelsAroundIt) {
    const RadarLayout layout = ComputeRadarLayout(206, 100);
    // Centre (103, 50) moved by 2 and -2 units of 20 is (143, 10); the rectangle reaches 2 pixels
    // to each side of it.
    const PixelRect point = SlotPointRect(layout, 2, -2);
    EXPECT_EQ(point.left, 141);
    EXPECT_EQ(point.top, 8);
    EXPECT_EQ(point.right, 145);
    EXPECT_EQ(point.bottom, 12);
}

TEST(RadarGeometry, PositionsFallAtTenthsOfTheSquare) {
    const RadarLayout layout = ComputeRadarLayout(206, 100);
    const int expected[] = {63, 83, 103, 123, 143};  // X0 + 0.1, 0.3, 0.5, 0.7, 0.9 of 100
    for (int x = -2; x <= 2; ++x) {
        EXPECT_EQ(SlotPoint(layout, x, 0).x, expected[x + 2]);
        // The square starts at x0 = 53 across but at 0 down, hence the 53 taken off.
        EXPECT_EQ(SlotPoint(layout, 0, x).y, expected[x + 2] - 53);
    }
}

TEST(RadarGeometry, LabelsStandInTwoColumnsOutsideTheSquare) {
    const RadarLayout layout = ComputeRadarLayout(206, 100);
    struct Anchor {
        int slot, x, y;
        bool rightAligned;
    };
    // Rows are labelStep = 16 apart and start one step down: slot 5 stands at 6 * 16 = 96 on the
    // left edge 53, slot 10 at 5 * 16 = 80 on the right edge 53 + 100. Left labels are
    // right-aligned, so their text ends at the square.
    const Anchor anchors[] = {
        {0, 53, 16, true},   {5, 53, 96, true},    {6, 153, 16, false},
        {7, 153, 32, false}, {10, 153, 80, false},
    };
    for (const Anchor& a : anchors) {
        const Point p = LabelAnchor(layout, a.slot);
        EXPECT_EQ(p.x, a.x) << a.slot;
        EXPECT_EQ(p.y, a.y) << a.slot;
        EXPECT_EQ(LabelRightAligned(a.slot), a.rightAligned) << a.slot;
    }
}

TEST(RadarGeometry, CentresTheBackgroundPictureInTheSquare) {
    const RadarLayout layout = ComputeRadarLayout(206, 100);
    struct Picture {
        const char* what;
        int width, height;
        Point topLeft;
    };
    // Half the spare space goes before the picture, truncated: for the head (100 - 28) / 2 = 36
    // across and (100 - 35) / 2 = 32 down.
    const Picture pictures[] = {
        {"head", 28, 35, {53 + 36, 32}},
        {"body", 52, 86, {53 + 24, 7}},
    };
    for (const Picture& p : pictures) {
        const Point topLeft = BackgroundTopLeft(layout, p.width, p.height);
        EXPECT_EQ(topLeft.x, p.topLeft.x) << p.what;
        EXPECT_EQ(topLeft.y, p.topLeft.y) << p.what;
    }
}

}  // namespace
