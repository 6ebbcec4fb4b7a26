// Guards the radar feed (event to slot and coordinates) and the radar drawing geometry.
#include <gtest/gtest.h>

#include <optional>

#include "monitor/RadarFeed.h"
#include "monitor/RadarGeometry.h"
#include "tests/monitorcore/SemBody.h"

namespace {

bool operator==(const RadarUpdate& a, const RadarUpdate& b) {
    return a.slot == b.slot && a.hide == b.hide && a.h == b.h && a.v == b.v && a.d == b.d;
}

struct FeedCase {
    const char* what;
    SemFields fields;
    std::optional<RadarUpdate> update;
};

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
        ASSERT_EQ(update.has_value(), c.update.has_value()) << c.what;
        if (update) {
            EXPECT_TRUE(*update == *c.update)
                << c.what << ": slot " << update->slot << " hide " << update->hide << " h "
                << update->h << " v " << update->v << " d " << update->d;
        }
    }
}

TEST(RadarKinds, LabelsAndColoursFollowTheSlots) {
    EXPECT_STREQ(kRadarKinds[0].label, "BALL");
    EXPECT_EQ(kRadarKinds[0].colour, 0x000000FFU);  // red as 0x00BBGGRR
    EXPECT_STREQ(kRadarKinds[1].label, "FAV");
    EXPECT_EQ(kRadarKinds[1].colour, 0x00FF0000U);  // blue
    EXPECT_STREQ(kRadarKinds[6].label, "HAND");
    EXPECT_EQ(kRadarKinds[6].colour, 0x006464F0U);
    EXPECT_STREQ(kRadarKinds[10].label, "VOICE");
    EXPECT_EQ(kRadarKinds[10].colour, 0x00808080U);
}

TEST(RadarGeometry, LaysOutAClientAreaOf206By100) {
    const RadarLayout layout = ComputeRadarLayout(206, 100);
    EXPECT_EQ(layout.x0, 53);
    EXPECT_EQ(layout.labelStep, 16);
    EXPECT_EQ(layout.unit, 20);
    EXPECT_EQ(layout.centreX, 103);
    EXPECT_EQ(layout.centreY, 50);
    EXPECT_EQ(layout.side, 100);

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
        EXPECT_EQ(SlotPoint(layout, 0, x).y, expected[x + 2] - 53);
    }
}

TEST(RadarGeometry, LabelsStandInTwoColumnsOutsideTheSquare) {
    const RadarLayout layout = ComputeRadarLayout(206, 100);
    struct Anchor {
        int slot, x, y;
        bool rightAligned;
    };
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
    const Point head = BackgroundTopLeft(layout, 28, 35);
    EXPECT_EQ(head.x, 53 + 36);
    EXPECT_EQ(head.y, 32);
    const Point body = BackgroundTopLeft(layout, 52, 86);
    EXPECT_EQ(body.x, 53 + 24);
    EXPECT_EQ(body.y, 7);
}

TEST(RadarGeometry, OddAndNarrowClientAreasTruncateTowardZero) {
    const RadarLayout odd = ComputeRadarLayout(207, 101);
    EXPECT_EQ(odd.x0, 53);
    EXPECT_EQ(odd.labelStep, 16);
    EXPECT_EQ(odd.unit, 20);
    EXPECT_EQ(odd.centreX, 103);
    EXPECT_EQ(odd.centreY, 50);

    const RadarLayout narrow = ComputeRadarLayout(60, 65);  // taller than wide
    EXPECT_EQ(narrow.x0, -2);                               // -5 / 2 truncates to -2
    EXPECT_EQ(narrow.centreX, 30);
}

}  // namespace
