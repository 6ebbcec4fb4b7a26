// The name tables of the event-log line. Row order matters: lookups take the first match and
// flag joins list names in table order.
#include <array>

#include "monitor/core/SemData.h"

namespace {

// Codes are compared whole, so one name may stand under two codes, as BALL does. The last column
// picks the sub-code decoder and must use bits 8 to 11, since CodePart masks off the rest; 0
// leaves the sub-code in hexadecimal. Keep the array size equal to the number of rows: too many
// rows do not compile, but too few leave zero-filled rows whose null name a lookup of 0 would then
// match.
constexpr std::array<NameRow, 77> kEventCodeRows{{
    {0x00060101, "BALL", 0},
    {0x00060102, "FAV", 0},
    {0x00060103, "UNFAV", 0},
    {0x00060104, "FLESH", 0},
    {0x00060105, "NEWCOL", 0},
    {0x00020101, "BALL", 0},
    {0x00020102, "FAV", 0},
    {0x00020103, "UNFAV", 0},
    {0x00020104, "FLESH", 0},
    {0x00020105, "NEWCOL", 0},
    {0x00020106, "DANGER", 0},
    {0x00020107, "EDGE", 0},
    {0x00020201, "OBJECT", 0},
    {0x00020202, "OBSTACLE", 0},
    {0x00020203, "HAND", 0},
    {0x00060203, "HAND", 0},
    {0x00020204, "WALL", 0},
    {0x00020205, "CLIFF", 0},
    {0x00020206, "BORDER", 0},
    {0x00020207, "MOVE_OBJ", 0},
    {0x00010301, "VOICE", kDecodeVoiceMark},
    {0x00010401, "TONE", 0},
    {0x00010501, "BITONE", 0},
    {0x00010601, "AIBO_SOUND", 0},
    {0x00010701, "LOUD", 0},
    {0x00020702, "NOISY", 0},
    {0x00020703, "LOUD2", 0},
    {0x00010704, "RHYTHM", 0},
    {0x00020801, "EXTENSION", 0},
    {0x00010802, "EXTEMP", 0},
    {0x00010803, "INTEMP", 0},
    {0x00010804, "BATTERY", 0},
    {0x00020805, "FATIGUE", 0},
    {0x00010806, "HIT", kDecodeBodyPart},
    {0x00010807, "PAT", kDecodeBodyPart},
    {0x00010808, "CLICK", kDecodeBodyPart},
    {0x00010809, "LONGPAT", kDecodeBodyPart},
    {0x0001080A, "TOUCH_ON", kDecodeBodyPart},
    {0x0001080B, "TOUCH_OFF", kDecodeBodyPart},
    {0x0001080C, "MASTER_TOUCH", 0},
    {0x0001080D, "MODE1 (autonomous mode)", 0},
    {0x0001080E, "MODE2 (rest mode)", 0},
    {0x0001080F, "MODE3 (station transfer)", 0},
    {0x00010810, "MODE4 (sleep mode)", 0},
    {0x00020811, "RESTRAINT", 0},
    {0x00110901, "BOOT", kDecodeBootFlags},
    {0x00110902, "SYS_POSTURE", kDecodeSystemFlags},
    {0x00110903, "TZ_CHANGE", 0},
    {0x00110904, "EMERGENCY", kDecodeSystemFlags},
    {0x00020A01, "JOY", 0},
    {0x00020A02, "ANGRY", 0},
    {0x00020A03, "SAD", 0},
    {0x00020A04, "FEAR", 0},
    {0x00020A05, "DISGUST", 0},
    {0x00020A06, "SURPRISE", 0},
    {0x00020A07, "APPETITE", 0},
    {0x00020A08, "EXERCISE", 0},
    {0x00020A09, "AFFECTION", 0},
    {0x00020A0A, "CURIOSITY", 0},
    {0x00020B01, "AWAKENING", 0},
    {0x00010C01, "TIME_EVENT", 0},
    {0x00020C02, "RISE_POSE", kDecodeRise},
    {0x00010D01, "GAL_SEM", 0},
    {0x00020E01, "BM_TIMEUP", 0},
    {0x00020E02, "BM_COMPLETE", 0},
    {0x00020E03, "BM_INCOMPLETE", 0},
    {0x00020E04, "BM_ANYCOMPLETE", 0},
    {0x00020E05, "BM_UNKNOWN", 0},
    {0x00020E06, "BM_ANYRESULT", 0},
    {0x00020E07, "BM_ACT_SUCCESS", 0},
    {0x00020E08, "BM_ACT_FAIL", 0},
    {0x00020E09, "BM_ACT_UNKNOWN", 0},
    {0x00020E0A, "BM_STTA_STOP", 0},
    {0x00020E0B, "BM_STTB_STOP", 0},
    {0x00020E0C, "BM_FIRST_IN_STAGE", 0},
    {0x00022001, "HFD", 0},
    {0x00012101, "HFI", 0},
}};

// Each name repeats the "level=" prefix because LookupName replaces the whole part. There is no
// row for 0, as NumberPart returns before looking it up.
constexpr std::array<NameRow, 5> kLevelRows{{
    {1, "level=Very Low", 0},
    {2, "level=Low", 0},
    {3, "level=Mid", 0},
    {4, "level=High", 0},
    {5, "level=Very High", 0},
}};

// Same values as the level table, kept apart because the prefix is part of the name.
constexpr std::array<NameRow, 5> kPitchRows{{
    {1, "pitch=Very Low", 0},
    {2, "pitch=Low", 0},
    {3, "pitch=Mid", 0},
    {4, "pitch=High", 0},
    {5, "pitch=Very High", 0},
}};

// Matched by equality, not bit by bit: 0x3 matches no row and leaves the name empty. The zero row
// is used when another position field is set, so position 0x100 prints "-, Forward, -" between the
// brackets.
constexpr std::array<NameRow, 4> kDistanceRows{{
    {0x0, "-", 0},
    {0x1, "Far", 0},
    {0x2, "Mid", 0},
    {0x4, "Near", 0},
}};

// One bit for each of eight directions, clockwise from straight ahead.
constexpr std::array<NameRow, 9> kDirectionRows{{
    {0x0000, "-", 0},
    {0x0100, "Forward", 0},
    {0x0200, "R Front", 0},
    {0x0400, "Right", 0},
    {0x0800, "R Back", 0},
    {0x1000, "Back", 0},
    {0x2000, "L Back", 0},
    {0x4000, "Left", 0},
    {0x8000, "L Front", 0},
}};

// Keys are written as they sit under kElevationMask in the position word, because PositionName
// does not shift the field down.
constexpr std::array<NameRow, 6> kElevationRows{{
    {0x00000000, "-", 0},
    {0x00100000, "High Above", 0},
    {0x00200000, "Above", 0},
    {0x00400000, "Level", 0},
    {0x00800000, "Below", 0},
    {0x01000000, "Low Below", 0},
}};

// Compared for equality with the low byte of the sub-code, so these are not flags: 0xA3 gives only
// RF_PAW although it shares bits with LEGS. Sub-code 0x0141 gives CHIN, its upper bits being
// ignored.
constexpr std::array<NameRow, 21> kBodyPartRows{{
    {0x01, "UNKNOWN", 0}, {0x02, "DONTCARE", 0}, {0x20, "BODY", 0},   {0x40, "HEAD", 0},
    {0x80, "TAIL", 0},    {0xA0, "LEGS", 0},     {0xFF, "ALL", 0},    {0x21, "BACK", 0},
    {0x22, "HIP", 0},     {0x23, "SHOULDER", 0}, {0x41, "CHIN", 0},   {0x42, "NECK", 0},
    {0x43, "TOP", 0},     {0xA1, "RF_LEG", 0},   {0xA3, "RF_PAW", 0}, {0xA9, "LF_LEG", 0},
    {0xAB, "LF_PAW", 0},  {0xB1, "RR_LEG", 0},   {0xB3, "RR_PAW", 0}, {0xB9, "LR_LEG", 0},
    {0xBB, "LR_PAW", 0},
}};

// Read through JoinFlagNames, so several rows can apply at once: 0x0900 gives "NORMAL|STATION".
// Bits without a row are dropped silently, and 0x0001 alone leaves the part empty.
constexpr std::array<NameRow, 4> kBootFlagRows{{
    {0x0100, "NORMAL", 0},
    {0x0200, "FLDOWN", 0},
    {0x0400, "AC", 0},
    {0x0800, "STATION", 0},
}};

// Compared with the whole sub-code, unlike the body parts: 7 gives FALLDWN, 9 stays "sub=$9", and
// 0 leaves the part empty.
constexpr std::array<NameRow, 8> kRiseRows{{
    {1, "STTN_ON", 0},
    {2, "STTNOFF", 0},
    {3, "HOLDUP", 0},
    {4, "HOLDDWN", 0},
    {5, "JAM", 0},
    {6, "JAMQUIT", 0},
    {7, "FALLDWN", 0},
    {8, "GET_UP", 0},
}};

// Serves both SYS_POSTURE and EMERGENCY. 0x0030 gives "BT_LOW|OVR_CUR". Each key is a single bit;
// a key with several bits would be listed as soon as one of them was set.
constexpr std::array<NameRow, 15> kSystemFlagRows{{
    {0x0001, "P_SW", 0},
    {0x0002, "EX_P_CN", 0},
    {0x0004, "EX_P_DC", 0},
    {0x0008, "CLK_GEN", 0},
    {0x0010, "BT_LOW", 0},
    {0x0020, "OVR_CUR", 0},
    {0x0040, "OVR_T_D", 0},
    {0x0080, "OVR_T_C", 0},
    {0x0100, "CHG_ERR", 0},
    {0x0200, "PLG_ERR", 0},
    {0x0400, "FAN_ERR", 0},
    {0x0800, "RTC_ERR", 0},
    {0x1000, "P_NG", 0},
    {0x2000, "BRK_WR", 0},
    {0x4000, "CN_ANY", 0},
}};

}  // namespace

// These spans only view the arrays above, which last as long as the program. Const objects at
// namespace scope are private to their source file by default; the extern declarations in
// SemData.h are what let other files link to them, so that include must stay.
const std::span<const NameRow> kEventCodeTable{kEventCodeRows};
const std::span<const NameRow> kLevelTable{kLevelRows};
const std::span<const NameRow> kPitchTable{kPitchRows};
const std::span<const NameRow> kDistanceTable{kDistanceRows};
const std::span<const NameRow> kDirectionTable{kDirectionRows};
const std::span<const NameRow> kElevationTable{kElevationRows};
const std::span<const NameRow> kBodyPartTable{kBodyPartRows};
const std::span<const NameRow> kBootFlagTable{kBootFlagRows};
const std::span<const NameRow> kRiseTable{kRiseRows};
const std::span<const NameRow> kSystemFlagTable{kSystemFlagRows};
