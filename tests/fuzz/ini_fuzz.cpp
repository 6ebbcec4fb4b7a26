// Guards the INI reader against any file text: every look-up ends, stays in the text and keeps
// its promises on the length of what it returns.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/IniReader.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

// One look-up, checked against what the reader promises whatever the text.
void LookUp(std::string_view text, std::string_view section, std::string_view key,
            int bufferBytes) {
    const std::string_view fallback = "fallback value";
    const std::string value = FindIniValue(text, section, key, fallback, bufferBytes);
    if (bufferBytes <= 0) {
        FUZZ_CHECK(value.empty());
        return;
    }
    FUZZ_CHECK(value.size() <= static_cast<std::size_t>(bufferBytes - 1));
    // A value found is a piece of the text; otherwise it is the clipped default.
    const bool isFallbackPrefix = fallback.substr(0, value.size()) == value;
    FUZZ_CHECK(isFallbackPrefix || text.find(value) != std::string_view::npos);
}

// A section and key taken from the text itself, so that look-ups also hit: the name between
// the first '[' and the next ']', and the name before the first '=' after it.
void LookUpNamesFromText(std::string_view text) {
    const std::size_t open = text.find('[');
    const std::size_t close = text.find(']', open == std::string_view::npos ? 0 : open);
    if (open == std::string_view::npos || close == std::string_view::npos) {
        return;
    }
    const std::string_view section = text.substr(open + 1, close - open - 1);
    const std::size_t equals = text.find('=', close);
    if (equals == std::string_view::npos) {
        LookUp(text, section, "", kIniValueBufferBytes);
        return;
    }
    std::size_t lineStart = text.rfind('\n', equals);
    lineStart =
        lineStart == std::string_view::npos || lineStart < close ? close + 1 : lineStart + 1;
    const std::string_view key = text.substr(lineStart, equals - lineStart);
    LookUp(text, section, key, kIniValueBufferBytes);
    LookUp(text, section, key, 1);
    LookUp(text, section, key, 4096);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    LookUp(text, "VCMD_210AW01E", "TITLE", kIniValueBufferBytes);
    LookUp(text, "VDIC_210AW01E", "12", kIniValueBufferBytes);
    LookUp(text, "Connection", "Address", 0);
    LookUp(text, "", "", 2);
    LookUp(text, "vcmd_210aw01e", "title", -5);
    LookUpNamesFromText(text);
    return 0;
}
