#pragma once
// A small JSON reader for the few short messages a live viewer sends: the whole text becomes a
// tree, within bounds on nesting and on the number of values, so no text can exhaust the stack
// or the memory. Strings keep their bytes as sent (escapes decoded).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct JsonMember;

struct JsonValue {
    enum class Type { Null, Bool, Number, String, Array, Object };
    Type type = Type::Null;
    bool boolean = false;
    // A number written as a plain integer from 0 to 2^64-1 (no sign, fraction or exponent).
    bool isUnsigned = false;
    std::uint64_t unsignedValue = 0;
    std::string text;
    std::vector<JsonValue> items;
    std::vector<JsonMember> members;

    // The first member of that name; null when absent or when this is no object.
    const JsonValue* Member(std::string_view name) const;
};

struct JsonMember {
    std::string name;
    JsonValue value;
};

struct JsonLimits {
    std::size_t maxDepth = 8;      // arrays and objects inside each other
    std::size_t maxValues = 4096;  // every value, containers included
};

// False for anything but exactly one JSON value (white space around it allowed) within limits.
[[nodiscard]] bool ReadJson(std::string_view text, const JsonLimits& limits, JsonValue& out);
