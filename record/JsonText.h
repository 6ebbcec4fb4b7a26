#pragma once
// The few pieces of JSON text the recorder writes: quoted strings, base64 bytes, Foxglove's
// time object.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// `text` as a JSON string literal, quotes included (control characters escaped; bytes that are
// not valid UTF-8 become U+FFFD so the message stays valid JSON).
std::string JsonQuoted(std::string_view text);
std::string Base64(const std::uint8_t* data, std::size_t size);
// {"sec":S,"nsec":N} from nanoseconds since the epoch.
std::string JsonTime(std::uint64_t timeNs);
