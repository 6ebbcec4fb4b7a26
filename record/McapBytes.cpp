/*
 * Appends MCAP fields to byte vectors and reads them back. The writers build on one another, from
 * integers through strings to maps, and McapRecord wraps finished content. On the reading side
 * each McapCursor method passes through Take, which guards the bounds and keeps the failure flag,
 * so a caller may read several fields and check Failed() once afterwards.
 */
#include "record/McapBytes.h"

#include <zlib.h>

#include "base/LittleEndian.h"

void McapPut16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    AppendLe16(out, value);
}

void McapPut32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    AppendLe32(out, value);
}

void McapPut64(std::vector<std::uint8_t>& out, std::uint64_t value) {
    AppendLe64(out, value);
}

void McapPutString(std::vector<std::uint8_t>& out, std::string_view text) {
    // The length field has 32 bits, so the text must be shorter than 4 GiB.
    McapPut32(out, static_cast<std::uint32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

void McapPutStringMap(std::vector<std::uint8_t>& out, const McapStringMap& map) {
    // The prefix counts bytes, not pairs, so the entries are built aside first: {"a": "b"} takes 4
    // + 1 + 4 + 1 = 10 bytes and the prefix is 10.
    std::vector<std::uint8_t> entries;
    for (const auto& [key, value] : map) {
        McapPutString(entries, key);
        McapPutString(entries, value);
    }
    McapPut32(out, static_cast<std::uint32_t>(entries.size()));
    out.insert(out.end(), entries.begin(), entries.end());
}

std::vector<std::uint8_t> McapRecord(std::uint8_t opcode,
                                     const std::vector<std::uint8_t>& content) {
    std::vector<std::uint8_t> record;
    record.reserve(kMcapRecordPrefixBytes + content.size());
    record.push_back(opcode);
    // The length leaves out the 9 prefix bytes: 20 bytes of content make a 29 byte record.
    McapPut64(record, content.size());
    record.insert(record.end(), content.begin(), content.end());
    return record;
}

// Start with crc 0 and pass each result back in to continue over further data; size 0 returns crc
// unchanged.
std::uint32_t McapCrc32(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
    // zlib's crc32 is the IEEE polynomial MCAP uses; it takes at most 4 GiB a call.
    while (size > 0) {
        const auto piece = static_cast<uInt>(size > 0x40000000u ? 0x40000000u : size);
        crc = static_cast<std::uint32_t>(::crc32(crc, data, piece));
        data += piece;
        size -= piece;
    }
    return crc;
}

bool McapCursor::Take(std::size_t count) {
    // Compared by subtraction because m_pos + count could wrap for a huge count; m_pos never
    // exceeds m_size. A failure sticks, so later reads fail too, and the position stays put.
    if (m_failed || count > m_size - m_pos) {
        m_failed = true;
        return false;
    }
    return true;
}

std::uint8_t McapCursor::U8() {
    if (!Take(1)) {
        return 0;
    }
    return m_data[m_pos++];
}

std::uint16_t McapCursor::U16() {
    if (!Take(2)) {
        return 0;
    }
    const std::uint16_t value = ReadLe16(m_data + m_pos);
    m_pos += 2;
    return value;
}

std::uint32_t McapCursor::U32() {
    if (!Take(4)) {
        return 0;
    }
    const std::uint32_t value = ReadLe32(m_data + m_pos);
    m_pos += 4;
    return value;
}

std::uint64_t McapCursor::U64() {
    if (!Take(8)) {
        return 0;
    }
    const std::uint64_t value = ReadLe64(m_data + m_pos);
    m_pos += 8;
    return value;
}

// The pointer leads into the caller's buffer and is valid only as long as that is.
std::pair<const std::uint8_t*, std::size_t> McapCursor::Bytes(std::size_t count) {
    if (!Take(count)) {
        return {nullptr, 0};
    }
    const std::uint8_t* start = m_data + m_pos;
    m_pos += count;
    return {start, count};
}

std::string McapCursor::String() {
    const std::uint32_t length = U32();
    // If the length itself could not be read, Take refuses even these 0 bytes, so the null check
    // covers both failures.
    const auto [bytes, size] = Bytes(length);
    if (bytes == nullptr) {
        return {};
    }
    return std::string(reinterpret_cast<const char*>(bytes), size);
}

McapStringMap McapCursor::StringMap() {
    const std::uint32_t length = U32();
    const auto [bytes, size] = Bytes(length);
    McapStringMap map;
    if (bytes == nullptr) {
        return map;
    }
    // A cursor confined to the map's bytes keeps a bad inner length from reaching into the fields
    // that follow.
    McapCursor entries(bytes, size);
    while (entries.Remaining() > 0 && !entries.Failed()) {
        std::string key = entries.String();
        std::string value = entries.String();
        if (entries.Failed()) {
            // The inner cursor has its own flag, so its failure is carried over here; pairs read
            // before it stay in the map.
            m_failed = true;
            break;
        }
        map.emplace_back(std::move(key), std::move(value));
    }
    return map;
}
