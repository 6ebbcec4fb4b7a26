#pragma once
// The environment switch that keeps a program's exchanges with the robot on its window's
// thread, for measuring: a variable set to "0" turns the link thread off.

#include <cstdlib>
#include <string_view>

[[nodiscard]] inline bool LinkThreadWanted(const char* variable) {
    const char* value = std::getenv(variable);
    return value == nullptr || std::string_view(value) != "0";
}
