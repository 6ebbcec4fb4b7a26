#include "monitor/KorvalisOptions.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace {

// A whole decimal number and nothing else.
std::optional<int> WholeNumber(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// Seconds, possibly with a fraction, to milliseconds; positive and at most a day.
std::optional<int> SecondsToMs(std::string_view text) {
    double seconds = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    constexpr double kDaySeconds = 24.0 * 60.0 * 60.0;
    if (!(seconds > 0.0) || seconds > kDaySeconds) {
        return std::nullopt;
    }
    return static_cast<int>(std::lround(seconds * 1000.0));
}

class Reader {
public:
    explicit Reader(const std::vector<std::string>& arguments) : m_arguments(arguments) {}

    [[nodiscard]] bool AtEnd() const { return m_next >= m_arguments.size(); }
    const std::string& Next() { return m_arguments[m_next++]; }
    // The value after an option, or nothing (a problem noted) when the line ends there.
    std::optional<std::string> ValueOf(const std::string& option, KorvalisOptions& options) {
        if (AtEnd()) {
            options.problems.push_back("ignoring " + option + ": it needs a value");
            return std::nullopt;
        }
        return Next();
    }

private:
    const std::vector<std::string>& m_arguments;
    std::size_t m_next = 0;
};

void Ignore(KorvalisOptions& options, const std::string& option, const std::string& value,
            const char* why) {
    options.problems.push_back("ignoring " + option + " " + value + ": " + why);
}

}  // namespace

KorvalisOptions ParseKorvalisOptions(const std::vector<std::string>& arguments) {
    KorvalisOptions options;
    Reader reader(arguments);
    while (!reader.AtEnd()) {
        const std::string& argument = reader.Next();
        if (argument == "--address") {
            if (const auto value = reader.ValueOf(argument, options)) {
                RobotAddress address{};
                if (ParseDottedAddress(*value, address)) {
                    options.address = address;
                } else {
                    Ignore(options, argument, *value, "not a dotted IPv4 address");
                }
            }
        } else if (argument == "--poll") {
            if (const auto value = reader.ValueOf(argument, options)) {
                const auto ms = WholeNumber(*value);
                if (ms && *ms >= kPollMinMs && *ms <= kPollMaxMs) {
                    options.pollMs = *ms;
                } else {
                    Ignore(options, argument, *value, "not a whole number from 100 to 10000");
                }
            }
        } else if (argument == "--quit-after") {
            if (const auto value = reader.ValueOf(argument, options)) {
                if (const auto ms = SecondsToMs(*value)) {
                    options.quitAfterMs = *ms;
                } else {
                    Ignore(options, argument, *value, "not a number of seconds above 0");
                }
            }
        } else if (argument == "--connect") {
            options.connect = true;
        } else if (argument == "--audio") {
            options.audio = true;
        } else if (argument == "--jpeg") {
            options.jpeg = true;
        } else if (argument == "--stats") {
            options.stats = true;
        } else if (argument.starts_with("--")) {
            options.problems.push_back("ignoring " + argument + ": unknown option");
        } else {
            options.documentPath = argument;
        }
    }
    return options;
}

std::string StatsLine(long long ticks, long long failedSteps, long long messages) {
    return "ticks=" + std::to_string(ticks) + " failed-steps=" + std::to_string(failedSteps) +
           " messages=" + std::to_string(messages);
}
