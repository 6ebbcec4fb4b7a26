#pragma once
// The raw 12-byte answer to the hello command, and the rules that judge it.

#include <cstdint>
#include <string>

// 7 ASCII letters and a zero byte, shared with the robot-side server (set at build time).
inline constexpr char kServerSignature[8] = KORVA_SERVER_SIGNATURE;
static_assert(sizeof(KORVA_SERVER_SIGNATURE) == 8, "the server signature is 7 letters");

struct HelloReply {
    std::uint8_t signature[8];
    std::uint8_t major;
    std::uint8_t minor;
    std::uint8_t stickType;  // 0 scripting stick, 1 to 4 robot software sticks
    std::uint8_t language;
};
static_assert(sizeof(HelloReply) == 12);

// All 8 signature bytes, the terminating zero included.
[[nodiscard]] bool SignatureMatches(const HelloReply& reply);

// The link's own check when it opens: signature, major 2, minor at least 51.
[[nodiscard]] bool PassesLinkHelloCheck(const HelloReply& reply);

// major * 100 + minor, both unsigned.
[[nodiscard]] int VersionNumber(const HelloReply& reply);

// 'E', 'J', 'G', 'F' or '?' for the language byte.
[[nodiscard]] char LanguageLetter(std::uint8_t languageCode);

// "210AW01%c" and friends for stick types 1 to 4; nullptr for any other type.
[[nodiscard]] const char* StickCodeFormat(std::uint8_t stickType);

// The stick code, for example "210AW01E"; empty for an unknown stick type.
[[nodiscard]] std::string StickCode(std::uint8_t stickType, std::uint8_t languageCode);
