/*
 * Walks a client's WebSocket byte stream as a state machine that keeps its place between calls, so
 * a frame may be split anywhere. Take hands header bytes one by one to TakeHeaderByte, then skips
 * the payload in a single step and starts on the next header. A missing mask bit stops it for
 * good.
 */
#include "live/ClientFrameScanner.h"

#include <algorithm>

namespace {

constexpr std::uint8_t kMaskBit = 0x80;
constexpr std::uint8_t kLengthBits = 0x7f;
constexpr std::uint8_t kTwoByteLength = 126;
constexpr std::uint8_t kEightByteLength = 127;
constexpr std::size_t kMaskingKeyBytes = 4;

}  // namespace

bool ClientFrameScanner::Take(std::string_view bytes) {
    std::size_t at = 0;
    while (!m_unmasked && at < bytes.size()) {
        if (m_headerBytes < m_headerLength) {
            TakeHeaderByte(static_cast<std::uint8_t>(bytes[at]));
            ++at;
            continue;
        }
        // Compared in 64 bits, since a frame may announce more bytes than this piece holds or
        // size_t can express.
        const auto skipped =
            static_cast<std::size_t>(std::min<std::uint64_t>(m_payloadLeft, bytes.size() - at));
        at += skipped;
        m_payloadLeft -= skipped;
        if (m_payloadLeft == 0) {
            m_headerBytes = 0;
            m_headerLength = 2;
        }
    }
    return !m_unmasked;
}

void ClientFrameScanner::TakeHeaderByte(std::uint8_t byte) {
    const std::size_t index = m_headerBytes++;
    if (index == 1) {
        if ((byte & kMaskBit) == 0) {
            m_unmasked = true;
            return;
        }
        const std::uint8_t length = byte & kLengthBits;
        const std::size_t extended =
            length == kTwoByteLength ? 2 : (length == kEightByteLength ? 8 : 0);
        // An extended length starts from 0 and has its bytes shifted in: 126 followed by 0x01 0x00
        // gives 256, in a header of 2 + 2 + 4 = 8 bytes.
        m_payloadLength = extended == 0 ? length : 0;
        m_headerLength = 2 + extended + kMaskingKeyBytes;
    } else if (index >= 2 && index < m_headerLength - kMaskingKeyBytes) {
        // The extended length, most significant byte first.
        m_payloadLength = (m_payloadLength << 8) | byte;
    }
    if (m_headerBytes == m_headerLength) {
        m_payloadLeft = m_payloadLength;
        // An empty frame has no payload to skip, so the next byte begins a new header.
        if (m_payloadLeft == 0) {
            m_headerBytes = 0;
            m_headerLength = 2;
        }
    }
}
