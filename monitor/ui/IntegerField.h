#pragma once
// Reading a whole number typed into a dialog field.

#include <optional>
#include <string_view>

// The number when the text is an optional sign and decimal digits, with blanks allowed around
// it, and fits an int; nullopt otherwise (empty text included).
[[nodiscard]] std::optional<int> ParseIntegerField(std::string_view text);
