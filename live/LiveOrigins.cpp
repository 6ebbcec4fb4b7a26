#include "live/LiveOrigins.h"

#include <algorithm>
#include <cctype>

namespace {

// An origin ends with its host or port; people may type a slash after it.
std::string_view WithoutTrailingSlash(std::string_view text) {
    if (!text.empty() && text.back() == '/') {
        text.remove_suffix(1);
    }
    return text;
}

// Schemes and host names are case-insensitive; browsers send them in lower case, people may not.
bool SameOrigin(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

bool OriginAllowed(std::string_view origin, const std::vector<std::string>& extra) {
    if (origin.empty()) {
        return true;
    }
    for (const char* known : kFoxgloveOrigins) {
        if (SameOrigin(origin, known)) {
            return true;
        }
    }
    return std::any_of(extra.begin(), extra.end(), [origin](const std::string& allowed) {
        return allowed == kAnyOrigin || SameOrigin(origin, WithoutTrailingSlash(allowed));
    });
}
