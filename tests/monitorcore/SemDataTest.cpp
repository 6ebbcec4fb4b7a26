// Guards the event-log line: every part, every name table, the lookup and flag-join rules.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "monitor/core/SemData.h"
#include "tests/monitorcore/SemBody.h"

namespace {

// Checks the event-log text from the whole line down to its helpers. The table cases go from named
// fields through MakeSemBody into FormatSemData and compare the complete string, trailing spaces
// included. Two further tests walk the event, direction and elevation tables themselves, so each
// of their rows is covered. LookupName, JoinFlagNames and the two readers are then called directly
// with small inputs.
struct LineCase {
    const char* what;
    SemFields fields;
    // The parts are name, level, pitch, position and sub-code, joined by one space each. An absent
    // part keeps its space, so a bare ball event is BALL with four trailing spaces.
    const char* line;
};

// Position holds distance in its low bits, direction in bits 8 to 15 and elevation in bits 20 to
// 27: 0x00400402 is 2, 4 and 4, hence Mid, Right, Level. A zero field prints as a dash, an unnamed
// one as nothing. The sub-code is read by event: voice splits 0x00010005 into mark 1 and number 5
// for FAV:5, touch takes the lowest 8 bits, so 0x122 counts as 0x22, HIP, and system events join
// flag names. An unnamed sub-code stays hexadecimal, but unknown flags leave the part empty.
const LineCase kLineCases[] = {
    // The worked examples of the event log.
    {"voice with pitch, direction and favourable mark",
     {.code = 0x00010301, .subCode = 0x00010005, .pitch = 3, .position = 0x00000100},
     "VOICE  pitch=Mid position=[ -, Forward, - ] sub=FAV:5"},
    {"lost ball with a full position",
     {.code = 0x00020101, .position = 0x00400402, .status = 2},
     "BALL_LOST   position=[ Mid, Right, Level ] "},
    {"pat on the chin", {.code = 0x00010807, .subCode = 0x141}, "PAT    CHIN"},
    {"emergency with two system flags",
     {.code = 0x00110904, .subCode = 0x30},
     "EMERGENCY    BT_LOW|OVR_CUR"},
    {"emergency without flags", {.code = 0x00110904}, "EMERGENCY    "},
    {"rise with an unnamed sub-code", {.code = 0x00020C02, .subCode = 9}, "RISE_POSE    sub=$9"},
    {"code not in the table", {.code = 0x00123456}, "code=$123456    "},
    {"loud with every part",
     {.code = 0x00010701, .subCode = 3, .level = 5, .pitch = 4, .position = 0x00008000},
     "LOUD level=Very High pitch=High position=[ -, L Front, - ] sub=$3"},
    // Edge cases.
    {"status 1 adds nothing", {.code = 0x00020101, .status = 1}, "BALL    "},
    {"status 3 adds nothing", {.code = 0x00020101, .status = 3}, "BALL    "},
    {"the other ball code", {.code = 0x00060101}, "BALL    "},
    {"unnamed code still gets _LOST", {.code = 0xABC, .status = 2}, "code=$abc_LOST    "},
    {"level beyond the table", {.code = 0x00020A01, .level = 9}, "JOY level=9   "},
    {"pitch beyond the table", {.code = 0x00010401, .pitch = 6}, "TONE  pitch=6  "},
    {"every level name", {.code = 0x00010701, .level = 1}, "LOUD level=Very Low   "},
    {"noisy with level and unnamed sub-code",
     {.code = 0x00020702, .subCode = 7, .level = 4},
     "NOISY level=High   sub=$7"},
    {"unnamed direction keeps its separators",
     {.code = 0x00020101, .position = 0x00000300},
     "BALL   position=[ -, , - ] "},
    {"distance and elevation beyond their tables",
     {.code = 0x00020101, .position = 0x00300003},
     "BALL   position=[ , -,  ] "},
    {"elevation bits above 27 are no field",
     {.code = 0x00020101, .position = 0xF0000004},
     "BALL   position=[ Near, -, - ] "},
    {"voice with an unknown mark",
     {.code = 0x00010301, .subCode = 0x00030007},
     "VOICE    sub=??:7"},
    {"voice with an unfavourable mark",
     {.code = 0x00010301, .subCode = 0x0002FFFF},
     "VOICE    sub=UNFAV:65535"},
    {"voice with sub-code 0 is still decoded", {.code = 0x00010301}, "VOICE    sub=??:0"},
    {"lost voice",
     {.code = 0x00010301, .subCode = 0x00010001, .status = 2},
     "VOICE_LOST    sub=FAV:1"},
    {"touch with an unnamed body part", {.code = 0x00010806, .subCode = 0x55}, "HIT    sub=$55"},
    {"touch reads only the lowest 8 bits", {.code = 0x00010806, .subCode = 0x122}, "HIT    HIP"},
    {"touch with sub-code 0", {.code = 0x0001080B}, "TOUCH_OFF    "},
    {"boot with two flags", {.code = 0x00110901, .subCode = 0x0900}, "BOOT    NORMAL|STATION"},
    {"boot without a known flag", {.code = 0x00110901, .subCode = 0x0001}, "BOOT    "},
    {"posture reads system flags",
     {.code = 0x00110902, .subCode = 0x4001},
     "SYS_POSTURE    P_SW|CN_ANY"},
    {"rise with a named sub-code", {.code = 0x00020C02, .subCode = 8}, "RISE_POSE    GET_UP"},
    {"rise reads the whole sub-code",
     {.code = 0x00020C02, .subCode = 0x101},
     "RISE_POSE    sub=$101"},
    {"no decoder leaves the hexadecimal sub-code",
     {.code = 0x00020A01, .subCode = 0xDEADBEEF},
     "JOY    sub=$deadbeef"},
    {"largest fields",
     {.code = 0xFFFFFFFF,
      .subCode = 0xFFFFFFFF,
      .level = 0xFFFF,
      .pitch = 0xFFFF,
      .position = 0xFFFFFFFF,
      .status = 2},
     "code=$ffffffff_LOST level=65535 pitch=65535 position=[ , ,  ] sub=$ffffffff"},
};

TEST(FormatSemData, GivesTheExactLineForEachCase) {
    for (const LineCase& c : kLineCases) {
        const SemBody body = MakeSemBody(c.fields);
        EXPECT_EQ(FormatSemData(body.data()), c.line) << c.what;
    }
}

TEST(FormatSemData, GivesEveryEventCodeItsOwnName) {
    // Pins the table size, so adding or removing a row has to be matched here.
    ASSERT_EQ(kEventCodeTable.size(), 77U);
    std::set<std::uint32_t> codes;
    for (const NameRow& row : kEventCodeTable) {
        // A lookup takes the first matching row, so a repeated code would hide the later name.
        EXPECT_TRUE(codes.insert(row.key).second) << "code listed twice: " << row.key;
        const SemBody body = MakeSemBody({.code = row.key});
        // The voice mark decodes even a zero sub-code.
        const std::string sub = row.key == 0x00010301 ? "sub=??:0" : "";
        // Only the code is set, so the parts between stay empty and leave their four separating
        // spaces.
        EXPECT_EQ(FormatSemData(body.data()), std::string(row.name) + "    " + sub) << row.name;
    }
}

TEST(FormatSemData, JoinsAllFifteenSystemFlagsInTableOrder) {
    // 0x7FFF sets bits 0 to 14, one for each of the fifteen names.
    const SemBody body = MakeSemBody({.code = 0x00110904, .subCode = 0x7FFF});
    EXPECT_EQ(FormatSemData(body.data()),
              "EMERGENCY    P_SW|EX_P_CN|EX_P_DC|CLK_GEN|BT_LOW|OVR_CUR|OVR_T_D|OVR_T_C|CHG_ERR|"
              "PLG_ERR|FAN_ERR|RTC_ERR|P_NG|BRK_WR|CN_ANY");
}

TEST(FormatSemData, NamesEachDirectionAndElevation) {
    for (const NameRow& row : kDirectionTable) {
        // Row keys are already shifted into place, such as 0x0400 for Right, so they go into
        // position as they are; the added 0x1 makes the distance Far.
        const SemBody body = MakeSemBody({.code = 0x00020101, .position = row.key | 0x1});
        EXPECT_EQ(FormatSemData(body.data()),
                  std::string("BALL   position=[ Far, ") + row.name + ", - ] ");
    }
    for (const NameRow& row : kElevationTable) {
        const SemBody body = MakeSemBody({.code = 0x00020101, .position = row.key | 0x4});
        EXPECT_EQ(FormatSemData(body.data()),
                  std::string("BALL   position=[ Near, -, ") + row.name + " ] ");
    }
}

TEST(LookupName, FirstMatchingRowReplacesThePartAndGivesItsKind) {
    // Key 7 stands twice: the first row must win, and its third value, 0x100, is what the lookup
    // returns.
    const NameRow rows[] = {{7, "first", 0x100}, {7, "second", 0x200}, {8, "other", 0}};
    std::string part = "sub=$7";
    EXPECT_EQ(LookupName(part, 7, rows), 0x100U);
    EXPECT_EQ(part, "first");
}

TEST(LookupName, MissLeavesThePartUntouchedAndGivesZero) {
    // The numeric text is filled in beforehand, so a miss leaves a readable fallback, as in the
    // JOY level=9 case.
    std::string part = "level=9";
    EXPECT_EQ(LookupName(part, 9, kLevelTable), 0U);
    EXPECT_EQ(part, "level=9");
}

TEST(JoinFlagNames, EmptiesThePartWhenNoFlagMatches) {
    // Unlike LookupName, a miss here clears the text, which matches the boot event with sub-code
    // 0x0001 that ends in spaces.
    std::string part = "sub=$1";
    JoinFlagNames(part, 0x1, kBootFlagTable);
    EXPECT_EQ(part, "");
}

TEST(JoinFlagNames, ListsEveryRowSharingABitEvenWhenKeysHoldSeveralBits) {
    // One shared bit is enough: 0x2 overlaps 0x3 and 0x6 but not 0x4. The old text is replaced,
    // not extended.
    const NameRow rows[] = {{0x3, "LOW", 0}, {0x4, "MID", 0}, {0x6, "HIGHER", 0}};
    std::string part = "stale";
    JoinFlagNames(part, 0x2, rows);
    EXPECT_EQ(part, "LOW|HIGHER");
}

TEST(ReadSemRecord, ReadsEachFieldLittleEndianAtItsOffset) {
    std::array<std::uint8_t, kSemDataRecordBytes> record{};
    for (std::size_t i = 0; i < record.size(); ++i) {
        // Each value gives away its offset: a field whose lowest byte is 0xAA was read from offset
        // 0xAA - 0xA0 = 10.
        record[i] = static_cast<std::uint8_t>(0xA0 + i);  // every byte different
    }
    const SemDataFields fields = ReadSemRecord(record.data());
    EXPECT_EQ(fields.sequence, static_cast<std::int32_t>(0xA3A2A1A0U));
    EXPECT_EQ(fields.status, 0xABAAU);
    EXPECT_EQ(fields.eventCode, 0xBFBEBDBCU);
    EXPECT_EQ(fields.subCode, 0xC3C2C1C0U);
    EXPECT_EQ(fields.level, 0xC5C4U);
    EXPECT_EQ(fields.pitch, 0xC7C6U);
    EXPECT_EQ(fields.position, 0xCBCAC9C8U);

    // The body is the record without its leading 4-byte sequence number, which is why the sequence
    // comes back as 0.
    const SemDataFields fromBody = ReadSemBody(record.data() + 4);
    EXPECT_EQ(fromBody.sequence, 0);
    EXPECT_EQ(fromBody.eventCode, fields.eventCode);
    EXPECT_EQ(fromBody.position, fields.position);
}

}  // namespace
