/*
 * Reads the raw text of an HTTP upgrade request without changing it, and builds the refusal.
 * HandshakeHeadLength tells when the head is complete; HandshakeOrigins then expects that head
 * alone, since it would take later bytes for more header lines.
 */
#include "live/HandshakeHead.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

constexpr std::string_view kHeadEnd = "\r\n\r\n";
constexpr std::string_view kLineEnd = "\r\n";

bool SameName(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    // The casts keep negative char values out of tolower, which is undefined for them.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view Trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

std::size_t HandshakeHeadLength(std::string_view bytes) {
    // "GET / HTTP/1.1" and its blank line give 14 + 4 = 18.
    const std::size_t end = bytes.find(kHeadEnd);
    return end == std::string_view::npos ? 0 : end + kHeadEnd.size();
}

std::vector<std::string> HandshakeOrigins(std::string_view head) {
    std::vector<std::string> origins;
    // The request line first, then one header a line.
    std::size_t start = head.find(kLineEnd);
    while (start != std::string_view::npos) {
        start += kLineEnd.size();
        const std::size_t end = head.find(kLineEnd, start);
        const std::string_view line = head.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        const std::size_t colon = line.find(':');
        if (colon != std::string_view::npos) {
            const std::string_view name = Trimmed(line.substr(0, colon));
            if (SameName(name, "Origin")) {
                origins.emplace_back(Trimmed(line.substr(colon + 1)));
            }
        }
        // Points at the line end just found, which the next round steps over; npos after the last
        // line ends the loop.
        start = end;
    }
    return origins;
}

std::string RefusedOriginAnswer() {
    // Content-Length counts bytes, so it is taken from the body itself and stays right when the
    // text changes.
    const std::size_t bodyBytes = std::strlen(kRefusedOriginBody);
    return "HTTP/1.1 403 Forbidden\r\n"
           "Content-Type: text/plain; charset=utf-8\r\n"
           "Content-Length: " +
           std::to_string(bodyBytes) +
           "\r\n"
           "Connection: close\r\n"
           "\r\n" +
           kRefusedOriginBody;
}
