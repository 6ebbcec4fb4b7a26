/*
 * Reads and writes dotted IPv4 addresses. The lenient parser takes numbers as scanf would, while
 * the strict one accepts only the plain form; both build a local copy and assign the result only
 * on success, so a failed parse leaves the caller's address alone.
 */
#include "platform/AddressText.h"

#include <cctype>
#include <cstdio>

namespace {

bool IsBlank(char c) {
    // isspace is undefined for negative values, which a plain char may hold.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// One decimal integer as a scanf "%d" reads it; wraps modulo 2^32 instead of overflowing.
bool ReadInteger(std::string_view& text, std::uint32_t& value) {
    std::size_t at = 0;
    while (at < text.size() && IsBlank(text[at])) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    if (at >= text.size() || !IsDigit(text[at])) {
        return false;
    }
    std::uint32_t magnitude = 0;
    while (at < text.size() && IsDigit(text[at])) {
        magnitude = magnitude * 10u + static_cast<std::uint32_t>(text[at] - '0');
        ++at;
    }
    // Negation wraps too: "-1" becomes 4294967295, whose low byte is 255.
    value = negative ? 0u - magnitude : magnitude;
    // Only a successful read consumes text.
    text.remove_prefix(at);
    return true;
}

// One number of a strict dotted address: 1 to 3 digits, no leading zero, at most 255.
bool ReadAddressByte(std::string_view text, std::uint8_t& byte) {
    if (text.empty() || text.size() > 3 || (text.size() > 1 && text.front() == '0')) {
        return false;
    }
    int value = 0;
    for (const char c : text) {
        if (!IsDigit(c)) {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    if (value > 255) {
        return false;
    }
    byte = static_cast<std::uint8_t>(value);
    return true;
}

}  // namespace

bool ParseDottedAddress(std::string_view text, RobotAddress& address) {
    RobotAddress parsed{};
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        if (i > 0) {
            if (text.empty() || text.front() != '.') {
                return false;
            }
            text.remove_prefix(1);
        }
        std::uint32_t value = 0;
        if (!ReadInteger(text, value)) {
            return false;
        }
        // Keeps the low byte, so 256 becomes 0 and 300 becomes 44. Whatever follows the fourth
        // number is ignored.
        parsed[i] = static_cast<std::uint8_t>(value & 0xFFu);
    }
    address = parsed;
    return true;
}

bool ParseStrictDottedAddress(std::string_view text, RobotAddress& address) {
    RobotAddress parsed{};
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        // The last part takes all that remains, so "1.2.3.4.5" fails on "4.5".
        const std::size_t dot = i + 1 < parsed.size() ? text.find('.') : text.size();
        if (dot == std::string_view::npos || !ReadAddressByte(text.substr(0, dot), parsed[i])) {
            return false;
        }
        text.remove_prefix(dot == text.size() ? dot : dot + 1);
    }
    address = parsed;
    return true;
}

std::string FormatDottedAddress(const RobotAddress& address) {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", address[0], address[1], address[2], address[3]);
    return text;
}
