/*
 * Judges a raw hello reply by its signature and version, and turns stick type and language bytes
 * into a printable stick code.
 */
#include "link/HelloReply.h"

#include <cstring>

bool SignatureMatches(const HelloReply& reply) {
    return std::memcmp(reply.signature, kServerSignature, sizeof reply.signature) == 0;
}

// The major must equal 2, so 3.0 fails here even though VersionNumber gives it 300, above the 251
// of 2.51.
bool PassesLinkHelloCheck(const HelloReply& reply) {
    return SignatureMatches(reply) && reply.major == 2 && reply.minor >= 51;
}

int VersionNumber(const HelloReply& reply) {
    return reply.major * 100 + reply.minor;
}

char LanguageLetter(std::uint8_t languageCode) {
    switch (languageCode) {
        case 0:
        case 1:
        case 3:
            return 'E';
        case 2:
            return 'J';
        case 4:
            return 'G';
        case 5:
            return 'F';
        default:
            return '?';
    }
}

const char* StickCodeFormat(std::uint8_t stickType) {
    switch (stickType) {
        case 1:
            return "210AW01%c";
        case 2:
            return "220AW01%c";
        case 3:
            return "220AW02%c";
        case 4:
            return "210AW06%c";
        default:
            return nullptr;
    }
}

std::string StickCode(std::uint8_t stickType, std::uint8_t languageCode) {
    const char* format = StickCodeFormat(stickType);
    if (format == nullptr) {
        return {};
    }
    // Every format is seven characters followed by "%c".
    std::string code(format, std::strlen(format) - 2);
    // Type 3 with language 2 keeps "220AW02" and gains 'J'; an unknown language still yields a
    // code, ending in '?', unlike an unknown type.
    code += LanguageLetter(languageCode);
    return code;
}
