/*
 * Decodes the little-endian event record into fields and builds its log line. Both readers share
 * ReadFields, which works on the 40-byte body, and FormatSemData joins the parts made from those
 * fields. The event code is looked up first, because its row's kind selects how the sub-code is
 * read. A part with nothing to show is empty but keeps its separating spaces, so the line can hold
 * runs of spaces.
 */
#include "monitor/core/SemData.h"

#include <cstdio>

namespace {

// Lower-case hexadecimal without leading zeros, as "%x" prints it.
std::string Hex(std::uint32_t value) {
    // Eight digits at most, plus the terminator.
    char text[12];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

std::string CodePart(const SemDataFields& fields, std::uint32_t& decoder) {
    std::string part = "code=$" + Hex(fields.eventCode);
    // An unknown code keeps its hexadecimal text and yields decoder 0. Code 0x00010806 becomes
    // "HIT" and selects kDecodeBodyPart.
    decoder = LookupName(part, fields.eventCode, kEventCodeTable) & kDecoderMask;
    if (fields.status == 2) {
        part += "_LOST";
    }
    return part;
}

std::string NumberPart(const char* prefix, std::uint16_t value, std::span<const NameRow> table) {
    // Zero means no part at all. Otherwise a matching row replaces prefix and number together:
    // level 3 gives "level=Mid", while 9 stays "level=9".
    if (value == 0) {
        return {};
    }
    std::string part = prefix + std::to_string(value);
    LookupName(part, value, table);
    return part;
}

// A masked field that no row names adds nothing, but its separators stay.
std::string PositionName(std::uint32_t position, std::uint32_t mask,
                         std::span<const NameRow> table) {
    std::string name;
    // Masked but not shifted, so the table keys must hold their bits in place.
    LookupName(name, position & mask, table);
    return name;
}

// For example, 0x00400102 gives "position=[ Mid, Forward, Level ]". Only an entirely zero position
// drops the part; a single zero field shows as "-".
std::string PositionPart(std::uint32_t position) {
    if (position == 0) {
        return {};
    }
    return "position=[ " + PositionName(position, kDistanceMask, kDistanceTable) + ", " +
           PositionName(position, kDirectionMask, kDirectionTable) + ", " +
           PositionName(position, kElevationMask, kElevationTable) + " ]";
}

const char* VoiceMarkName(std::uint32_t subCode) {
    switch (subCode >> 16) {
        case 1:
            return "FAV";
        case 2:
            return "UNFAV";
        default:
            return "??";
    }
}

std::string SubCodePart(std::uint32_t subCode, std::uint32_t decoder) {
    std::string part = subCode != 0 ? "sub=$" + Hex(subCode) : std::string();
    switch (decoder) {
        case kDecodeVoiceMark:
            part = std::string("sub=") + VoiceMarkName(subCode) + ':' +
                   std::to_string(subCode & 0xFFFFU);
            break;
        case kDecodeBodyPart:
            // Only the low byte is looked up, but when no row matches, the hexadecimal text of the
            // whole sub-code remains.
            LookupName(part, subCode & 0xFFU, kBodyPartTable);
            break;
        case kDecodeBootFlags:
            // The join clears part first, so the hexadecimal text goes even when no flag matches.
            JoinFlagNames(part, subCode, kBootFlagTable);
            break;
        case kDecodeRise:
            LookupName(part, subCode, kRiseTable);
            break;
        case kDecodeSystemFlags:
            JoinFlagNames(part, subCode, kSystemFlagTable);
            break;
        default:
            break;
    }
    return part;
}

SemDataFields ReadFields(std::int32_t sequence, const std::uint8_t* body) {
    return SemDataFields{
        sequence,
        ReadLe16(body + kSemBodyStatus),
        ReadLe32(body + kSemBodyEventCode),
        ReadLe32(body + kSemBodySubCode),
        ReadLe16(body + kSemBodyLevel),
        ReadLe16(body + kSemBodyPitch),
        ReadLe32(body + kSemBodyPosition),
    };
}

}  // namespace

SemDataFields ReadSemRecord(const std::uint8_t* record) {
    // The sequence number fills the first four bytes, and the body offsets count from the byte
    // after it.
    return ReadFields(static_cast<std::int32_t>(ReadLe32(record)), record + 4);
}

SemDataFields ReadSemBody(const std::uint8_t* body) {
    return ReadFields(0, body);
}

std::uint32_t LookupName(std::string& part, std::uint32_t value, std::span<const NameRow> table) {
    for (const NameRow& row : table) {
        if (row.key == value) {
            part = row.name;
            return row.kind;
        }
    }
    return 0;
}

void JoinFlagNames(std::string& part, std::uint32_t value, std::span<const NameRow> table) {
    part.clear();
    bool first = true;
    for (const NameRow& row : table) {
        if ((row.key & value) != 0) {
            if (!first) {
                part += '|';
            }
            part += row.name;
            first = false;
        }
    }
}

std::string FormatSemData(const std::uint8_t* body) {
    const SemDataFields fields = ReadSemBody(body);
    std::uint32_t decoder = 0;
    // Kept as its own statement because it sets decoder, which SubCodePart reads; the operands of
    // + have no guaranteed evaluation order.
    const std::string code = CodePart(fields, decoder);
    return code + ' ' + NumberPart("level=", fields.level, kLevelTable) + ' ' +
           NumberPart("pitch=", fields.pitch, kPitchTable) + ' ' + PositionPart(fields.position) +
           ' ' + SubCodePart(fields.subCode, decoder);
}
