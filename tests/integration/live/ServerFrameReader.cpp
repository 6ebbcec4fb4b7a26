/*
 * Cuts frames out of a growing buffer: a frame leaves it only once its header and whole payload
 * are there, so after a plain false the bytes stay for a later call, when more have been appended.
 */
#include "tests/integration/live/ServerFrameReader.h"

#include <cstdint>

namespace {

constexpr std::uint64_t kLargestFrameBytes = 1ull << 30;

std::uint64_t BigEndian(const QByteArray& bytes, qsizetype at, int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i) {
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    }
    return value;
}

}  // namespace

bool ServerFrameReader::Next(ServerFrame& frame) {
    if (m_broken || m_buffer.size() < 2) {
        return false;
    }
    const auto first = static_cast<std::uint8_t>(m_buffer[0]);
    const auto second = static_cast<std::uint8_t>(m_buffer[1]);
    if ((second & 0x80) != 0) {
        m_broken = true;  // a server never masks
        return false;
    }
    qsizetype headerBytes = 2;
    std::uint64_t length = second & 0x7f;
    if (length == 126) {
        headerBytes = 4;
    } else if (length == 127) {
        headerBytes = 10;
    }
    if (m_buffer.size() < headerBytes) {
        return false;
    }
    if (headerBytes > 2) {
        // 126 announces a 2-byte length and 127 an 8-byte one: the bytes 82 7E 01 00 give a 4-byte
        // header and a payload of 256.
        length = BigEndian(m_buffer, 2, static_cast<int>(headerBytes - 2));
    }
    // Checked before the sum below, so that a huge claimed length never reaches the signed
    // conversion.
    if (length > kLargestFrameBytes) {
        m_broken = true;
        return false;
    }
    const auto total = headerBytes + static_cast<qsizetype>(length);
    if (m_buffer.size() < total) {
        return false;
    }
    frame.opcode = first & 0x0f;
    frame.final = (first & 0x80) != 0;
    frame.payload = m_buffer.mid(headerBytes, static_cast<qsizetype>(length));
    m_buffer.remove(0, total);
    return true;
}
