#pragma once
// Reading one value of an INI file: sections and keys match without regard to case, values
// are trimmed, at most bufferBytes - 1 characters are kept, and a missing file, section or
// key gives the default.

#include <string>
#include <string_view>

inline constexpr int kIniValueBufferBytes = 64;

[[nodiscard]] std::string ReadIniString(const std::string& path, std::string_view section,
                                        std::string_view key, std::string_view defaultValue,
                                        int bufferBytes = kIniValueBufferBytes);

// The same over text already in memory (what the file reader uses; handy for tests and fuzzing).
[[nodiscard]] std::string FindIniValue(std::string_view text, std::string_view section,
                                       std::string_view key, std::string_view defaultValue,
                                       int bufferBytes = kIniValueBufferBytes);
