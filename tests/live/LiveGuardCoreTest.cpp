// Guards what the live server reads of a viewer before the WebSocket layer: the end of the
// handshake's head and its origins, the 403 answer, and frames without a mask found wherever
// the network cuts the stream.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "live/ClientFrameScanner.h"
#include "live/HandshakeHead.h"

namespace {

// A client frame header and payload; the masking key is all zeros, so the payload is as sent.
std::string Frame(std::uint8_t opcode, std::size_t payloadBytes, bool masked = true) {
    std::string frame(1, static_cast<char>(0x80 | opcode));
    const char maskBit = masked ? static_cast<char>(0x80) : '\0';
    if (payloadBytes < 126) {
        frame += static_cast<char>(maskBit | static_cast<char>(payloadBytes));
    } else if (payloadBytes < 65536) {
        frame += static_cast<char>(maskBit | 126);
        frame += static_cast<char>(payloadBytes >> 8);
        frame += static_cast<char>(payloadBytes & 0xff);
    } else {
        frame += static_cast<char>(maskBit | 127);
        for (int shift = 56; shift >= 0; shift -= 8) {
            frame += static_cast<char>((payloadBytes >> shift) & 0xff);
        }
    }
    if (masked) {
        frame += std::string(4, '\0');
    }
    // A payload of bytes that would read as unmasked headers if taken for one.
    return frame + std::string(payloadBytes, '\x01');
}

struct StreamCase {
    const char* name;
    std::string stream;
    bool fine;
};

TEST(ClientFrameScanner, FindsTheFirstUnmaskedFrameWhereverTheStreamIsCut) {
    const std::vector<StreamCase> cases = {
        {"nothing", "", true},
        {"one masked text", Frame(0x1, 20), true},
        {"an empty masked ping", Frame(0x9, 0), true},
        {"masked frames of every length form",
         Frame(0x1, 125) + Frame(0x2, 126) + Frame(0x1, 65535) + Frame(0x2, 65536) + Frame(0x1, 3),
         true},
        {"one unmasked text", Frame(0x1, 20, false), false},
        {"an unmasked empty close", Frame(0x8, 0, false), false},
        {"an unmasked frame after masked ones", Frame(0x1, 300) + Frame(0x9, 0, false), false},
        {"an unmasked frame announcing a long payload", Frame(0x1, 200) + Frame(0x2, 70000, false),
         false},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Whole, then in pieces of every size up to 9 bytes.
        for (std::size_t piece = 0; piece <= 9; ++piece) {
            SCOPED_TRACE(piece);
            ClientFrameScanner scanner;
            bool fine = true;
            const std::size_t step = piece == 0 ? c.stream.size() + 1 : piece;
            for (std::size_t at = 0; at < c.stream.size(); at += step) {
                fine = scanner.Take(std::string_view(c.stream).substr(at, step)) && fine;
            }
            EXPECT_EQ(fine, c.fine);
            EXPECT_EQ(scanner.Unmasked(), !c.fine);
        }
    }
}

TEST(ClientFrameScanner, StaysBrokenOnceAFrameWasNotMasked) {
    ClientFrameScanner scanner;
    EXPECT_FALSE(scanner.Take(Frame(0x1, 2, false)));
    EXPECT_FALSE(scanner.Take(Frame(0x1, 2)));
    EXPECT_TRUE(scanner.Unmasked());
}

TEST(HandshakeHead, EndsAtTheFirstEmptyLine) {
    const std::string head = "GET / HTTP/1.1\r\nHost: a\r\n\r\n";
    EXPECT_EQ(HandshakeHeadLength(""), 0u);
    EXPECT_EQ(HandshakeHeadLength("GET / HTTP/1.1\r\nHost: a\r\n"), 0u);
    EXPECT_EQ(HandshakeHeadLength("GET / HTTP/1.1\r\nHost: a\r\n\r"), 0u);
    EXPECT_EQ(HandshakeHeadLength(head), head.size());
    EXPECT_EQ(HandshakeHeadLength(head + "\x81\x80rest\r\n\r\n"), head.size());
}

struct OriginsCase {
    const char* head;
    std::vector<std::string> origins;
};

TEST(HandshakeHead, GivesEveryOriginLineTrimmedAndNothingElse) {
    const std::vector<OriginsCase> cases = {
        {"GET / HTTP/1.1\r\nHost: a\r\n\r\n", {}},
        {"GET / HTTP/1.1\r\nOrigin: https://a.example\r\n\r\n", {"https://a.example"}},
        {"GET / HTTP/1.1\r\norigin:https://a.example  \r\n\r\n", {"https://a.example"}},
        {"GET / HTTP/1.1\r\nORIGIN: \thttp://b:3000\r\nHost: x\r\n\r\n", {"http://b:3000"}},
        {"GET / HTTP/1.1\r\nOrigin: a\r\nOrigin: b\r\n\r\n", {"a", "b"}},
        // Other headers that end in "Origin", and values that mention it, are no origin.
        {"GET / HTTP/1.1\r\nSec-WebSocket-Origin: a\r\nX-Origin: b\r\n\r\n", {}},
        {"GET /Origin: a HTTP/1.1\r\nReferer: Origin: b\r\n\r\n", {}},
    };
    for (const OriginsCase& c : cases) {
        SCOPED_TRACE(c.head);
        EXPECT_EQ(HandshakeOrigins(c.head), c.origins);
    }
}

TEST(HandshakeHead, RefusesWithAForbiddenThatCarriesItsOneLineBody) {
    const std::string answer = RefusedOriginAnswer();
    const std::string body = kRefusedOriginBody;
    EXPECT_EQ(answer.rfind("HTTP/1.1 403 Forbidden\r\n", 0), 0u);
    ASSERT_EQ(HandshakeHeadLength(answer), answer.size() - body.size());
    EXPECT_EQ(answer.substr(answer.size() - body.size()), body);
    EXPECT_NE(answer.find("\r\nContent-Length: " + std::to_string(body.size()) + "\r\n"),
              std::string::npos);
    EXPECT_NE(answer.find("\r\nConnection: close\r\n"), std::string::npos);
    EXPECT_NE(body.find("--live-origin"), std::string::npos);
    EXPECT_EQ(body.find('\n'), body.size() - 1);
}

}  // namespace
