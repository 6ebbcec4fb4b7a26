/*
 * Parses JSON by recursive descent, straight into the caller's tree. ReadJson clears the result
 * and runs a Reader over the text; ReadValue looks at one character to choose the reader for that
 * kind of value, and ReadObject and ReadArray call it again for what they contain. The methods
 * share one position in the text and one count of values, and the first false ends the whole
 * parse.
 */
#include "live/JsonReader.h"

#include <utility>

namespace {

// Holds a view of the text, which must outlive it, and is good for one document. m_pos stays
// within the text's size, so substr at m_pos cannot throw; Peek needs an AtEnd check first.
class Reader {
public:
    Reader(std::string_view text, const JsonLimits& limits) : m_text(text), m_limits(limits) {}

    bool ReadDocument(JsonValue& out) {
        if (!ReadValue(out, 0)) {
            return false;
        }
        // Anything but white space after the value fails the document, so "{} x" is refused.
        SkipSpace();
        return m_pos == m_text.size();
    }

private:
    bool AtEnd() const { return m_pos >= m_text.size(); }
    char Peek() const { return m_text[m_pos]; }

    void SkipSpace() {
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) {
            ++m_pos;
        }
    }

    // Moves on only when the whole word matches, which lets callers try one token and then another
    // at the same place. At the end of the text the comparison simply fails.
    bool Expect(std::string_view word) {
        if (m_text.substr(m_pos, word.size()) != word) {
            return false;
        }
        m_pos += word.size();
        return true;
    }

    bool ReadValue(JsonValue& out, std::size_t depth) {
        // Counted before anything is read, so the limit also bounds the elements a long array can
        // add. The count runs over the whole document, not per container.
        if (++m_values > m_limits.maxValues) {
            return false;
        }
        SkipSpace();
        if (AtEnd()) {
            return false;
        }
        switch (Peek()) {
            case '{':
                // The outermost value has depth 0, so with maxDepth 8 eight containers may nest
                // and the ninth is refused before the recursion goes deeper.
                return depth < m_limits.maxDepth && ReadObject(out, depth + 1);
            case '[':
                return depth < m_limits.maxDepth && ReadArray(out, depth + 1);
            case '"':
                out.type = JsonValue::Type::String;
                return ReadString(out.text);
            case 't':
                out.type = JsonValue::Type::Bool;
                out.boolean = true;
                return Expect("true");
            case 'f':
                out.type = JsonValue::Type::Bool;
                // boolean keeps its default of false, as each value is read into a fresh
                // JsonValue.
                return Expect("false");
            case 'n':
                out.type = JsonValue::Type::Null;
                return Expect("null");
            default:
                // Any other character ends here, and fails there unless it begins a number.
                return ReadNumber(out);
        }
    }

    bool ReadObject(JsonValue& out, std::size_t depth) {
        out.type = JsonValue::Type::Object;
        ++m_pos;  // '{'
        SkipSpace();
        if (!AtEnd() && Peek() == '}') {
            ++m_pos;
            return true;
        }
        while (true) {
            SkipSpace();
            std::string name;
            // A name is required after a comma as well, so {"a":1,} is refused.
            if (AtEnd() || Peek() != '"' || !ReadString(name)) {
                return false;
            }
            SkipSpace();
            if (!Expect(":")) {
                return false;
            }
            // The member is added first and its value read in place, which avoids moving a
            // finished subtree. The reference stays good because nested values grow their own
            // vectors, not this one. Repeated names are all kept.
            out.members.push_back({std::move(name), JsonValue{}});
            if (!ReadValue(out.members.back().value, depth)) {
                return false;
            }
            SkipSpace();
            if (Expect("}")) {
                return true;
            }
            if (!Expect(",")) {
                return false;
            }
        }
    }

    bool ReadArray(JsonValue& out, std::size_t depth) {
        out.type = JsonValue::Type::Array;
        ++m_pos;  // '['
        SkipSpace();
        if (!AtEnd() && Peek() == ']') {
            ++m_pos;
            return true;
        }
        while (true) {
            out.items.emplace_back();
            // After a comma a value has to follow: in [1,] the bracket reaches ReadNumber, which
            // finds no digit.
            if (!ReadValue(out.items.back(), depth)) {
                return false;
            }
            SkipSpace();
            if (Expect("]")) {
                return true;
            }
            if (!Expect(",")) {
                return false;
            }
        }
    }

    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    bool ReadDigits() {
        const std::size_t start = m_pos;
        while (!AtEnd() && IsDigit(Peek())) {
            ++m_pos;
        }
        return m_pos > start;
    }

    // Checks the full number syntax but keeps a value only for plain non-negative integers. -1,
    // 1.0 and 1e2 are valid numbers that leave isUnsigned false.
    bool ReadNumber(JsonValue& out) {
        out.type = JsonValue::Type::Number;
        const bool negative = Expect("-");
        const std::size_t digitsStart = m_pos;
        if (!ReadDigits()) {
            return false;
        }
        const std::string_view digits = m_text.substr(digitsStart, m_pos - digitsStart);
        if (digits.size() > 1 && digits[0] == '0') {
            return false;  // no leading zeros
        }
        bool plainInteger = !negative;
        if (Expect(".")) {
            plainInteger = false;
            if (!ReadDigits()) {
                return false;
            }
        }
        if (!AtEnd() && (Peek() == 'e' || Peek() == 'E')) {
            plainInteger = false;
            ++m_pos;
            if (!Expect("+")) {
                (void)Expect("-");
            }
            if (!ReadDigits()) {
                return false;
            }
        }
        if (plainInteger) {
            std::uint64_t value = 0;
            for (const char digit : digits) {
                const auto d = static_cast<std::uint64_t>(digit - '0');
                // Tests before multiplying, as unsigned overflow would wrap silently. With
                // 1844674407370955161 read so far, a last digit of 5 gives exactly 2^64-1 and
                // passes, while 6 lowers the bound to 1844674407370955160 and stops.
                if (value > (UINT64_MAX - d) / 10) {
                    return true;  // a number, but too large to be one we act on
                }
                value = value * 10 + d;
            }
            out.isUnsigned = true;
            out.unsignedValue = value;
        }
        return true;
    }

    bool ReadHex4(std::uint32_t& value) {
        // m_pos is at most the size, so the subtraction cannot wrap below zero.
        if (m_text.size() - m_pos < 4) {
            return false;
        }
        value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_text[m_pos++];
            std::uint32_t d = 0;
            if (IsDigit(c)) {
                d = static_cast<std::uint32_t>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                d = static_cast<std::uint32_t>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                d = static_cast<std::uint32_t>(c - 'A' + 10);
            } else {
                return false;
            }
            value = value * 16 + d;
        }
        return true;
    }

    // Writes the lead byte with the top bits, then six bits in each following byte: U+20AC becomes
    // E2 82 AC. Surrogates have to be dealt with before the call.
    static void AppendUtf8(std::string& out, std::uint32_t codePoint) {
        const auto byte = [&out](std::uint32_t b) { out += static_cast<char>(b); };
        if (codePoint < 0x80) {
            byte(codePoint);
        } else if (codePoint < 0x800) {
            byte(0xC0 | (codePoint >> 6));
            byte(0x80 | (codePoint & 0x3F));
        } else if (codePoint < 0x10000) {
            byte(0xE0 | (codePoint >> 12));
            byte(0x80 | ((codePoint >> 6) & 0x3F));
            byte(0x80 | (codePoint & 0x3F));
        } else {
            byte(0xF0 | (codePoint >> 18));
            byte(0x80 | ((codePoint >> 12) & 0x3F));
            byte(0x80 | ((codePoint >> 6) & 0x3F));
            byte(0x80 | (codePoint & 0x3F));
        }
    }

    bool ReadEscapedCodePoint(std::string& out) {
        std::uint32_t unit = 0;
        if (!ReadHex4(unit)) {
            return false;
        }
        constexpr std::uint32_t kReplacement = 0xFFFD;  // for a surrogate without its pair
        // Code points above U+FFFF come as two escapes, a high surrogate and then a low one: D83D
        // and DE00 give 0x10000 + 0xF400 + 0x200 = U+1F600.
        if (unit >= 0xD800 && unit < 0xDC00 && m_text.substr(m_pos, 2) == "\\u") {
            const std::size_t pairStart = m_pos;
            m_pos += 2;
            std::uint32_t low = 0;
            if (!ReadHex4(low)) {
                return false;
            }
            if (low >= 0xDC00 && low < 0xE000) {
                AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                return true;
            }
            m_pos = pairStart;  // the next escape stands on its own
        }
        AppendUtf8(out, unit >= 0xD800 && unit < 0xE000 ? kReplacement : unit);
        return true;
    }

    // Starts on the opening quote, which the caller has checked, and appends to out, so out should
    // come in empty. A text that ends before the closing quote fails.
    bool ReadString(std::string& out) {
        ++m_pos;  // '"'
        while (!AtEnd()) {
            const char c = m_text[m_pos++];
            if (c == '"') {
                return true;
            }
            // JSON wants control characters escaped. Without the cast, bytes of UTF-8 sequences
            // would count as negative where char is signed, and be refused.
            if (static_cast<unsigned char>(c) < 0x20) {
                return false;
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            if (AtEnd()) {
                return false;
            }
            const char escape = m_text[m_pos++];
            switch (escape) {
                case '"':
                case '\\':
                case '/':
                    out += escape;
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u':
                    if (!ReadEscapedCodePoint(out)) {
                        return false;
                    }
                    break;
                default:
                    return false;
            }
        }
        return false;
    }

    std::string_view m_text;
    JsonLimits m_limits;
    std::size_t m_pos = 0;
    std::size_t m_values = 0;
};

}  // namespace

// A linear search in the order of the text, so the first of several equal names wins. The pointer
// belongs to this tree and lasts until its members change.
const JsonValue* JsonValue::Member(std::string_view name) const {
    for (const JsonMember& member : members) {
        if (member.name == name) {
            return &member.value;
        }
    }
    return nullptr;
}

bool ReadJson(std::string_view text, const JsonLimits& limits, JsonValue& out) {
    // Clears what an earlier call left. After a failure the result may hold the part read so far,
    // so callers must go by the return value.
    out = JsonValue{};
    return Reader(text, limits).ReadDocument(out);
}
