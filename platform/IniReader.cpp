/*
 * Looks up one INI value by scanning the text line by line from the top, without building a table.
 * ReadIniString loads the whole file and passes it to FindIniValue, which picks the found value or
 * the default and clips either one. The helpers work on views into the caller's text, and Clip
 * makes the copy that is returned, so the result does not depend on that text staying alive.
 */
#include "platform/IniReader.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <optional>

namespace {

std::string_view Trim(std::string_view text) {
    // The cast matters: std::isspace is undefined for negative char values, which bytes above 127
    // can be.
    const auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// A value in matching quotes loses them, as the usual INI readers do.
std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

std::string Clip(std::string_view value, int bufferBytes) {
    if (bufferBytes <= 0) {
        return {};
    }
    // One byte is set aside as if for a terminator, so a size of 64 keeps 63 characters; substr
    // accepts a count beyond the end.
    const auto keep = static_cast<std::size_t>(bufferBytes - 1);
    return std::string(value.substr(0, keep));
}

std::optional<std::string_view> FindValue(std::string_view text, std::string_view section,
                                          std::string_view key) {
    bool inSection = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = Trim(text.substr(0, end));
        // Moves past the newline, or empties the text when the last line has none, which ends the
        // loop.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.empty() || line.front() == ';') {
            continue;
        }
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            if (close != std::string_view::npos) {
                // Each header sets the flag anew, so a section that appears twice is searched in
                // both places. A header without a closing bracket leaves the flag unchanged.
                inSection = EqualNoCase(Trim(line.substr(1, close - 1)), section);
            }
            continue;
        }
        if (!inSection) {
            continue;
        }
        const std::size_t equals = line.find('=');
        // The first matching key wins, and only the first equals sign splits the line: "a=b=c"
        // gives "b=c" for "a".
        if (equals != std::string_view::npos && EqualNoCase(Trim(line.substr(0, equals)), key)) {
            // Trimming comes before unquoting, so blanks inside quotes survive. A semicolon after
            // the value is kept as part of it.
            return Unquote(Trim(line.substr(equals + 1)));
        }
    }
    return std::nullopt;
}

}  // namespace

std::string FindIniValue(std::string_view text, std::string_view section, std::string_view key,
                         std::string_view defaultValue, int bufferBytes) {
    const auto value = FindValue(text, section, key);
    // A key with nothing after its equals sign counts as found and gives an empty string, not the
    // default.
    return Clip(value ? *value : defaultValue, bufferBytes);
}

std::string ReadIniString(const std::string& path, std::string_view section, std::string_view key,
                          std::string_view defaultValue, int bufferBytes) {
    // Binary mode leaves line endings as they are; the carriage return of a CRLF file is removed
    // later by Trim.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return Clip(defaultValue, bufferBytes);
    }
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return FindIniValue(text, section, key, defaultValue, bufferBytes);
}
