/*
 * Turns the command line into a KorvalisOptions value and builds the program's fixed text lines.
 * ParseKorvalisOptions walks the words once from left to right through a Reader, which also hands
 * out the value that follows an option. Number and address helpers check the whole text of a value
 * and yield nothing usable on failure, so a refused value leaves its option as it was and parsing
 * carries on with the next word.
 */
#include "monitor/KorvalisOptions.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "KorvaBuildInfo.h"

namespace {

// A whole decimal number and nothing else.
std::optional<int> WholeNumber(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it can't use, so the end check is what refuses
    // "250ms" after reading 250. A number too large for int comes back as an error, and a leading
    // plus sign or space is refused as well.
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
    // Written as a negated comparison so that "nan", which from_chars accepts, is refused too;
    // "inf" fails the upper limit.
    if (!(seconds > 0.0) || seconds > kDaySeconds) {
        return std::nullopt;
    }
    // 1.5 becomes 1500. The largest accepted value, 86400 seconds, gives 86400000, which fits in
    // an int.
    return static_cast<int>(std::lround(seconds * 1000.0));
}

// A cursor over the argument list. It keeps a reference, so the list must outlive it, and Next()
// may be called only while AtEnd() is false.
class Reader {
public:
    explicit Reader(const std::vector<std::string>& arguments) : m_arguments(arguments) {}

    [[nodiscard]] bool AtEnd() const { return m_next >= m_arguments.size(); }
    const std::string& Next() { return m_arguments[m_next++]; }
    // The value after an option, or nothing (an error noted) when the line ends there.
    std::optional<std::string> ValueOf(const std::string& option, KorvalisOptions& options) {
        if (AtEnd()) {
            options.errors.push_back(option + " needs a value");
            return std::nullopt;
        }
        // The next word is taken whatever it looks like: in "--poll --audio" the word "--audio" is
        // used up as the value of --poll and then refused as a number.
        return Next();
    }

private:
    const std::vector<std::string>& m_arguments;
    std::size_t m_next = 0;
};

void Refuse(KorvalisOptions& options, const std::string& option, const std::string& value,
            const char* why) {
    options.errors.push_back(option + " " + value + ": " + why);
}

// One number of a dotted address: 1 to 3 digits, no leading zero, at most 255.
bool ReadAddressByte(std::string_view text, std::uint8_t& byte) {
    // The limit of three digits also keeps the sum below at 999 or less, so it can't overflow. "0"
    // passes, "01" does not.
    if (text.empty() || text.size() > 3 || (text.size() > 1 && text.front() == '0')) {
        return false;
    }
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    if (value > 255) {
        return false;
    }
    byte = static_cast<std::uint8_t>(value);
    return true;
}

}  // namespace

KorvalisOptions ParseKorvalisOptions(const std::vector<std::string>& arguments) {
    KorvalisOptions options;
    Reader reader(arguments);
    while (!reader.AtEnd()) {
        // The reference stays valid through the pass because the list isn't changed while it is
        // read.
        const std::string& argument = reader.Next();
        if (argument == "--address") {
            if (const auto value = reader.ValueOf(argument, options)) {
                RobotAddress address{};
                if (ParseStrictDottedAddress(*value, address)) {
                    options.address = address;
                } else {
                    Refuse(options, argument, *value,
                           "not a dotted IPv4 address such as 10.0.1.100");
                }
            }
        } else if (argument == "--poll") {
            if (const auto value = reader.ValueOf(argument, options)) {
                const auto ms = WholeNumber(*value);
                // Both limits are accepted. With a repeated option the last good value wins:
                // "--poll 200 --poll 5" leaves 200.
                if (ms && *ms >= kPollMinMs && *ms <= kPollMaxMs) {
                    options.pollMs = *ms;
                } else {
                    Refuse(options, argument, *value, "not a whole number from 100 to 10000");
                }
            }
        } else if (argument == "--quit-after") {
            if (const auto value = reader.ValueOf(argument, options)) {
                if (const auto ms = SecondsToMs(*value)) {
                    options.quitAfterMs = *ms;
                } else {
                    Refuse(options, argument, *value,
                           "not a number of seconds above 0 (at most a day)");
                }
            }
        } else if (argument == "--record") {
            if (const auto value = reader.ValueOf(argument, options)) {
                options.recordPath = *value;
            }
        } else if (argument == "--connect") {
            options.connect = true;
        } else if (argument == "--audio") {
            options.audio = true;
        } else if (argument == "--jpeg") {
            options.jpeg = true;
        } else if (argument == "--stats") {
            options.stats = true;
        } else if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--version") {
            // A lone "-" is too short to count as an option and falls through to the document
            // path.
            options.version = true;
        } else if (argument.size() > 1 && argument.front() == '-') {
            options.errors.push_back(argument + ": unknown option");
        } else if (!options.documentPath.empty()) {
            options.errors.push_back(argument + ": only one document can be opened");
        } else {
            options.documentPath = argument;
        }
    }
    return options;
}

bool ParseStrictDottedAddress(std::string_view text, RobotAddress& address) {
    RobotAddress parsed{};
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        // The last number takes all the remaining text instead of looking for a dot. In
        // "1.2.3.4.5" it is therefore "4.5", which ReadAddressByte refuses because of the dot.
        const std::size_t dot = i + 1 < parsed.size() ? text.find('.') : text.size();
        if (dot == std::string_view::npos || !ReadAddressByte(text.substr(0, dot), parsed[i])) {
            return false;
        }
        // The last number has no dot after it; removing one more character there would run past
        // the end of the text.
        text.remove_prefix(dot == text.size() ? dot : dot + 1);
    }
    address = parsed;
    return true;
}

// The poll range is spelled out here and in the refusal of --poll, so a change to kPollMinMs or
// kPollMaxMs has to be carried into both texts.
std::string KorvalisUsage() {
    return "Usage: Korvalis [--address A.B.C.D] [DOCUMENT]\n"
           "       Korvalis --address A.B.C.D --connect [--poll MS] [--audio] [--jpeg]\n"
           "                [--quit-after SECONDS] [--stats] [--record FILE]\n"
           "\n"
           "Watches an AIBO robot over the network.\n"
           "\n"
           "  --address A.B.C.D     the robot's IPv4 address (the connection dialog shows it)\n"
           "  --connect             connect without the dialog; a failed connection exits 1\n"
           "  --poll MS             poll the robot every MS milliseconds (100 to 10000)\n"
           "  --audio               play the robot's sound\n"
           "  --jpeg                fetch JPEG pictures instead of YUV10\n"
           "  --quit-after SECONDS  end the program after this long\n"
           "  --stats               print ticks=N failed-steps=M messages=K at the end\n"
           "  --record FILE         record the session into FILE (MCAP), from the start to the "
           "end\n"
           "  --help                print this text\n"
           "  --version             print the version\n"
           "\n"
           "With --connect no message box opens: messages go to standard error.\n"
           "SIGINT and SIGTERM end the program cleanly.\n";
}

std::string KorvalisVersionLine() {
    return std::string("Korvalis ") + korva::kVersion;
}

// For example, 120 ticks, 3 failed steps and no messages give "ticks=120 failed-steps=3
// messages=0".
std::string StatsLine(long long ticks, long long failedSteps, long long messages) {
    return "ticks=" + std::to_string(ticks) + " failed-steps=" + std::to_string(failedSteps) +
           " messages=" + std::to_string(messages);
}
