/*
 * Turns named event fields into the raw body bytes that the formatting and radar code reads, so a
 * test states just the fields it needs.
 */
#pragma once
// Event bodies and records built field by field, in the robot's little-endian layout.

#include <array>
#include <cstdint>

#include "link/Protocol.h"
#include "monitor/core/SemData.h"

struct SemFields {
    std::uint32_t code = 0;
    std::uint32_t subCode = 0;
    std::uint16_t level = 0;
    std::uint16_t pitch = 0;
    std::uint32_t position = 0;
    std::uint16_t status = 0;
};

using SemBody = std::array<std::uint8_t, kSemBodyBytes>;

inline SemBody MakeSemBody(const SemFields& fields) {
    // Zeroed first, so bytes that belong to no field are 0 and not left undefined.
    SemBody body{};
    WriteLe16(body.data() + kSemBodyStatus, fields.status);
    WriteLe32(body.data() + kSemBodyEventCode, fields.code);
    WriteLe32(body.data() + kSemBodySubCode, fields.subCode);
    WriteLe16(body.data() + kSemBodyLevel, fields.level);
    WriteLe16(body.data() + kSemBodyPitch, fields.pitch);
    WriteLe32(body.data() + kSemBodyPosition, fields.position);
    return body;
}
