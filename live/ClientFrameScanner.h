#pragma once
// Follows the frames a viewer sends, header by header, without keeping their payloads, to find
// one that is not masked. RFC 6455 (section 5.1) has a server close the connection on such a
// frame: a client that does not mask is no browser, or one that a proxy in between confuses.
// The WebSocket layer takes unmasked frames as it takes masked ones, so this is checked here.

#include <cstddef>
#include <cstdint>
#include <string_view>

class ClientFrameScanner {
public:
    // Takes the next bytes of the stream after the opening handshake, in any pieces; false once
    // a frame without the mask bit has begun, and from then on.
    [[nodiscard]] bool Take(std::string_view bytes);
    [[nodiscard]] bool Unmasked() const { return m_unmasked; }

private:
    void TakeHeaderByte(std::uint8_t byte);

    // The frame's header so far: the two fixed bytes, the extended length and the masking key.
    std::size_t m_headerBytes = 0;
    std::size_t m_headerLength = 2;  // known from the second byte on
    std::uint64_t m_payloadLength = 0;
    std::uint64_t m_payloadLeft = 0;  // bytes of the payload still to skip
    bool m_unmasked = false;
};
