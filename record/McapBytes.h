#pragma once
// MCAP's serialisation: little-endian integers, length-prefixed strings and maps, records as
// opcode + 64-bit length + content; and a bounds-checked cursor to read them back.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using McapStringMap = std::vector<std::pair<std::string, std::string>>;

namespace McapOp {
inline constexpr std::uint8_t Header = 0x01;
inline constexpr std::uint8_t Footer = 0x02;
inline constexpr std::uint8_t Schema = 0x03;
inline constexpr std::uint8_t Channel = 0x04;
inline constexpr std::uint8_t Message = 0x05;
inline constexpr std::uint8_t Chunk = 0x06;
inline constexpr std::uint8_t MessageIndex = 0x07;
inline constexpr std::uint8_t ChunkIndex = 0x08;
inline constexpr std::uint8_t Statistics = 0x0B;
inline constexpr std::uint8_t SummaryOffset = 0x0E;
inline constexpr std::uint8_t DataEnd = 0x0F;
}  // namespace McapOp

inline constexpr std::uint8_t kMcapMagic[8] = {0x89, 'M', 'C', 'A', 'P', 0x30, '\r', '\n'};
inline constexpr std::size_t kMcapRecordPrefixBytes = 9;  // opcode + uint64 content length
inline constexpr std::size_t kMcapFooterContentBytes = 20;

void McapPut16(std::vector<std::uint8_t>& out, std::uint16_t value);
void McapPut32(std::vector<std::uint8_t>& out, std::uint32_t value);
void McapPut64(std::vector<std::uint8_t>& out, std::uint64_t value);
void McapPutString(std::vector<std::uint8_t>& out, std::string_view text);
void McapPutStringMap(std::vector<std::uint8_t>& out, const McapStringMap& map);
// Opcode and content length in front of the content.
std::vector<std::uint8_t> McapRecord(std::uint8_t opcode, const std::vector<std::uint8_t>& content);

std::uint32_t McapCrc32(std::uint32_t crc, const std::uint8_t* data, std::size_t size);

// Reads fields in order; any read past the end sets Failed() and yields zeros or empties.
class McapCursor {
public:
    McapCursor(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    std::uint8_t U8();
    std::uint16_t U16();
    std::uint32_t U32();
    std::uint64_t U64();
    std::string String();
    McapStringMap StringMap();
    // A view of the next `count` bytes, or empty on overrun.
    std::pair<const std::uint8_t*, std::size_t> Bytes(std::size_t count);

    std::size_t Position() const { return m_pos; }
    std::size_t Remaining() const { return m_size - m_pos; }
    bool Failed() const { return m_failed; }

private:
    bool Take(std::size_t count);
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
    bool m_failed = false;
};
