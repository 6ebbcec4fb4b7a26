#pragma once
// The system's reason for an error number, to be read in the middle of a sentence: "no space
// left on device", "file too large". A caller that starts a sentence with it capitalises it.

#include <cctype>
#include <string>
#include <system_error>

inline std::string SystemErrorText(int error) {
    std::string text = std::error_code(error, std::generic_category()).message();
    if (!text.empty()) {
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    }
    return text;
}
