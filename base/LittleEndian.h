/*
 * Works on bytes with shifts instead of casting pointers, so neither the host's byte order nor the
 * alignment of p matters. The Read and Write functions check no length: the caller provides 2, 4
 * or 8 bytes at p. The Append functions grow the vector, which may move its storage and leave
 * earlier pointers into it dangling.
 */
#pragma once
// Reading and writing 16-, 32- and 64-bit little-endian integers: the robot's wire format and
// the AVI and MCAP files' fields are all little-endian, whatever the host's byte order.

#include <cstdint>
#include <vector>

inline std::uint16_t ReadLe16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t ReadLe32(const std::uint8_t* p) {
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would
    // overflow at << 24.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline std::uint64_t ReadLe64(const std::uint8_t* p) {
    return ReadLe32(p) | (static_cast<std::uint64_t>(ReadLe32(p + 4)) << 32);
}

inline void WriteLe16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void WriteLe32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

inline void AppendLe16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

inline void AppendLe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        // Low byte first: 0x11223344 is appended as 44 33 22 11.
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}

inline void AppendLe64(std::vector<std::uint8_t>& out, std::uint64_t v) {
    // The cast keeps the low 32 bits, which go first.
    AppendLe32(out, static_cast<std::uint32_t>(v));
    AppendLe32(out, static_cast<std::uint32_t>(v >> 32));
}
