#pragma once
// The robot's event records (44 bytes, little-endian) and the text line the event log shows
// for each of them, with the name tables that line is built from.

#include <cstdint>
#include <span>
#include <string>

#include "link/Protocol.h"  // kSemDataRecordBytes, the 44-byte record

inline constexpr int kSemBodyBytes = 40;  // the record after its sequence number

// Offsets inside the 40-byte event body (the record's offsets minus 4).
inline constexpr int kSemBodyStatus = 6;
inline constexpr int kSemBodyEventCode = 24;
inline constexpr int kSemBodySubCode = 28;
inline constexpr int kSemBodyLevel = 32;
inline constexpr int kSemBodyPitch = 34;
inline constexpr int kSemBodyPosition = 36;

struct SemDataFields {
    std::int32_t sequence;
    std::uint16_t status;  // 2: the event was lost
    std::uint32_t eventCode, subCode;
    std::uint16_t level, pitch;
    std::uint32_t position;  // distance bits 0-3, direction bits 8-15, elevation bits 20-27
};

[[nodiscard]] SemDataFields ReadSemRecord(const std::uint8_t* record /* 44 bytes */);
// The same fields of an event body; sequence is 0 there.
[[nodiscard]] SemDataFields ReadSemBody(const std::uint8_t* body /* 40 bytes */);

struct NameRow {
    std::uint32_t key;
    const char* name;
    std::uint32_t kind;  // only the event-code table uses it: which sub-code decoder applies
};

// Sub-code decoders of the event-code table; only bits 8 to 11 of a kind choose one.
inline constexpr std::uint32_t kDecoderMask = 0x0F00;
inline constexpr std::uint32_t kDecodeVoiceMark = 0x100;
inline constexpr std::uint32_t kDecodeBodyPart = 0x200;
inline constexpr std::uint32_t kDecodeBootFlags = 0x300;
inline constexpr std::uint32_t kDecodeRise = 0x500;
inline constexpr std::uint32_t kDecodeSystemFlags = 0x600;

// Position fields.
inline constexpr std::uint32_t kDistanceMask = 0x0000000F;
inline constexpr std::uint32_t kDirectionMask = 0x0000FF00;
inline constexpr std::uint32_t kElevationMask = 0x0FF00000;

extern const std::span<const NameRow> kEventCodeTable;  // 77 rows, in the robot's order
extern const std::span<const NameRow> kLevelTable;
extern const std::span<const NameRow> kPitchTable;
extern const std::span<const NameRow> kDistanceTable;
extern const std::span<const NameRow> kDirectionTable;
extern const std::span<const NameRow> kElevationTable;
extern const std::span<const NameRow> kBodyPartTable;
extern const std::span<const NameRow> kBootFlagTable;
extern const std::span<const NameRow> kRiseTable;
extern const std::span<const NameRow> kSystemFlagTable;

// The first row whose key equals value replaces the whole of part with its name; returns that
// row's kind, or 0 (part untouched) when no row matches.
std::uint32_t LookupName(std::string& part, std::uint32_t value, std::span<const NameRow> table);

// part becomes the names of every row sharing a bit with value, in table order, joined by "|";
// empty when none does.
void JoinFlagNames(std::string& part, std::uint32_t value, std::span<const NameRow> table);

// The whole event-log line of one event body: five parts joined by single spaces.
[[nodiscard]] std::string FormatSemData(const std::uint8_t* body /* 40 bytes */);
