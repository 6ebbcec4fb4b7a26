/*
 * Turns an event body into a change on the radar. The event code picks the slot, and the position
 * word gives three coordinates between -2 and 2, with 0 as the middle; events without a slot give
 * no update.
 */
#include "monitor/core/RadarFeed.h"

#include "monitor/core/SemData.h"

namespace {

// Red goes into the lowest byte: 240, 100, 100 becomes 0x006464F0.
constexpr std::uint32_t Rgb(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    return red | (green << 8) | (blue << 16);
}

struct SlotCode {
    std::uint32_t eventCode;
    int slot;
};

constexpr std::array<SlotCode, 15> kSlotCodes{{
    {0x20101, 0},
    {0x60101, 0},  // BALL
    {0x20102, 1},
    {0x60102, 1},  // FAV
    {0x20103, 2},
    {0x60103, 2},  // UNFAV
    {0x20106, 3},  // DANGER
    {0x20201, 4},  // OBJECT
    {0x20202, 5},  // OBSTACLE
    {0x20203, 6},
    {0x60203, 6},   // HAND
    {0x22001, 7},   // HFD, a face
    {0x12101, 8},   // HFI, the owner
    {0x20207, 9},   // MOVE_OBJ
    {0x10301, 10},  // VOICE
}};

constexpr std::uint32_t kForward = 0x0100, kRFront = 0x0200, kRight = 0x0400, kRBack = 0x0800,
                        kBack = 0x1000, kLBack = 0x2000, kLeft = 0x4000, kLFront = 0x8000;

// The diagonal bits count on two axes: kRFront alone gives 2 here and -2 in Depth. If bits of both
// sides are set, the right wins, as the front does in Depth.
int Horizontal(std::uint32_t position) {
    if ((position & (kRFront | kRight | kRBack)) != 0) {
        return 2;
    }
    return (position & (kLBack | kLeft | kLFront)) != 0 ? -2 : 0;
}

int Depth(std::uint32_t position) {
    if ((position & (kForward | kRFront | kLFront)) != 0) {
        return -2;
    }
    return (position & (kRBack | kBack | kLBack)) != 0 ? 2 : 0;
}

// The radar reads the elevation field as a number, 1 highest to 5 lowest with 3 level, not
// as the one-bit names of the event line; anything else stays on the middle row.
int Elevation(std::uint32_t position) {
    // The field is bits 20 to 27: a position of 0x00200000 holds 2 and gives -1, one row above the
    // middle.
    switch ((position >> 20) & 0xFFU) {
        case 1:
            return -2;
        case 2:
            return -1;
        case 4:
            return 1;
        case 5:
            return 2;
        default:
            return 0;
    }
}

}  // namespace

// Indexed by slot, so the order must match the slot numbers in kSlotCodes.
const std::array<RadarKind, kRadarSlots> kRadarKinds{{
    {"BALL", Rgb(255, 0, 0)},
    {"FAV", Rgb(0, 0, 255)},
    {"UNFAV", Rgb(0, 255, 0)},
    {"DANG", Rgb(255, 255, 0)},
    {"OBJ", Rgb(0, 0, 0)},
    {"OBST", Rgb(0, 0, 0)},
    {"HAND", Rgb(240, 100, 100)},
    {"FACE", Rgb(0, 128, 128)},
    {"OWNER", Rgb(0, 128, 128)},
    {"MOVE", Rgb(128, 128, 0)},
    {"VOICE", Rgb(128, 128, 128)},
}};

int RadarSlotOf(std::uint32_t eventCode) {
    // Several codes may share a slot: 0x20101 and 0x60101 both give 0.
    for (const SlotCode& entry : kSlotCodes) {
        if (entry.eventCode == eventCode) {
            return entry.slot;
        }
    }
    return -1;
}

std::optional<RadarUpdate> RadarUpdateFor(const std::uint8_t* body) {
    const SemDataFields fields = ReadSemBody(body);
    const int slot = RadarSlotOf(fields.eventCode);
    if (slot < 0) {
        return std::nullopt;
    }
    // With this status the position is not read: the update carries the flag and zero coordinates.
    if (fields.status == 2) {
        return RadarUpdate{slot, true, 0, 0, 0};
    }
    return RadarUpdate{slot, false, Horizontal(fields.position), Elevation(fields.position),
                       Depth(fields.position)};
}
