/*
 * Turns the argument list into a KorvalisOptions and holds the texts that go with the command
 * line. ParseKorvalisOptions lets CommandLineReader split the arguments by the kOptions table and
 * hands each recognised option to Apply, which stores the value or adds a line to errors. Parsing
 * goes on after an error, so one run can report several; the caller has to look at errors before
 * it uses the rest. Rules between options are checked after the loop, once all arguments have been
 * read.
 */
#include "monitor/core/KorvalisOptions.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "platform/CommandLineReader.h"

namespace {

// A whole decimal number and nothing else.
std::optional<int> WholeNumber(std::string_view text) {
    // from_chars takes no leading space and no plus sign, but it does take a minus, so callers
    // check the range themselves. "12x" stops at the x and fails the end test; a number too large
    // for int comes back as an error.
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
    // Written as !(seconds > 0.0) so that "nan", which from_chars accepts, is refused too; "inf"
    // fails the upper bound.
    if (!(seconds > 0.0) || seconds > kDaySeconds) {
        return std::nullopt;
    }
    // 1.5 becomes 1500; the largest value, a day, is 86400000 and fits a 32-bit int.
    return static_cast<int>(std::lround(seconds * 1000.0));
}

// true marks the options that take a value, and only their branches in Apply read one. A name
// added here also needs a branch there: Apply has no final else and would drop it silently.
constexpr KnownOption kOptions[] = {
    {"--address", true},
    {"--poll", true},
    {"--quit-after", true},
    {"--record", true},
    {"--overwrite"},  // only with --record
    {"--live", true},
    {"--live-origin", true},
    {"--connect"},
    {"--audio"},
    {"--jpeg"},
    {"--stats"},
    {"--reconnect"},
    {"--help"},
    {"-h"},
    {"--version"},
};

// Only errors is changed, so a refused value leaves the default or an earlier good value in place.
void Refuse(KorvalisOptions& options, const std::string& option, const std::string& value,
            const char* why) {
    options.errors.push_back(InvalidValueProblem(option, value, why));
}

// A known option with its value, if it takes one.
void Apply(const std::string& option, const std::string& value, KorvalisOptions& options) {
    if (option == "--address") {
        RobotAddress address{};
        if (ParseStrictDottedAddress(value, address)) {
            options.address = address;
        } else {
            Refuse(options, option, value, "not a dotted IPv4 address such as 10.0.1.100");
        }
    } else if (option == "--poll") {
        const auto ms = WholeNumber(value);
        // ms is tested first because the comparisons read through it. The limits are constants,
        // but the message spells them out and must be changed with them.
        if (ms && *ms >= kPollMinMs && *ms <= kPollMaxMs) {
            options.pollMs = *ms;
        } else {
            Refuse(options, option, value, "not a whole number from 100 to 10000");
        }
    } else if (option == "--quit-after") {
        if (const auto ms = SecondsToMs(value)) {
            options.quitAfterMs = *ms;
        } else {
            Refuse(options, option, value, "not a number of seconds above 0 (at most a day)");
        }
    } else if (option == "--record") {
        options.recordPath = value;
    } else if (option == "--live") {
        LiveEndpoint endpoint;
        if (ParseLiveEndpoint(value, endpoint)) {
            options.live = endpoint;
        } else {
            Refuse(options, option, value,
                   "not a port (0 to 65535) or ADDRESS:PORT such as 127.0.0.1:8765");
        }
    } else if (option == "--live-origin") {
        if (IsLiveOriginText(value)) {
            // The other options with a value keep the last good one given; this one collects them
            // in order, repeats included.
            options.liveOrigins.push_back(value);
        } else {
            Refuse(options, option, value,
                   "not *, null or a web origin such as https://example.org (no path)");
        }
    } else if (option == "--connect") {
        options.connect = true;
    } else if (option == "--audio") {
        options.audio = true;
    } else if (option == "--jpeg") {
        options.jpeg = true;
    } else if (option == "--stats") {
        options.stats = true;
    } else if (option == "--reconnect") {
        options.reconnect = true;
    } else if (option == "--overwrite") {
        options.overwrite = true;
    } else if (option == "--help" || option == "-h") {
        options.help = true;
    } else if (option == "--version") {
        options.version = true;
    }
}

}  // namespace

bool ParseLiveEndpoint(std::string_view text, LiveEndpoint& endpoint) {
    LiveEndpoint parsed;
    const auto colon = text.rfind(':');
    if (colon != std::string_view::npos &&
        !ParseStrictDottedAddress(text.substr(0, colon), parsed.address)) {
        return false;
    }
    const auto port = WholeNumber(colon == std::string_view::npos ? text : text.substr(colon + 1));
    // A minus sign gets through WholeNumber, so the lower bound is needed.
    if (!port || *port < 0 || *port > 65535) {
        return false;
    }
    parsed.port = *port;
    endpoint = parsed;
    return true;
}

std::string LiveEndpointText(const LiveEndpoint& endpoint) {
    return FormatDottedAddress(endpoint.address) + ":" + std::to_string(endpoint.port);
}

bool IsLiveOriginText(std::string_view text) {
    if (text == "*" || text == "null") {
        return true;
    }
    for (const std::string_view scheme : {"http://", "https://"}) {
        if (text.substr(0, scheme.size()) == scheme) {
            const std::string_view host = text.substr(scheme.size());
            return !host.empty() && host.find_first_of("/?# ") == std::string_view::npos;
        }
    }
    return false;
}

KorvalisOptions ParseKorvalisOptions(const std::vector<std::string>& arguments) {
    KorvalisOptions options;
    CommandLineReader reader(arguments, kOptions);
    while (!reader.AtEnd()) {
        const CommandLineArgument argument = reader.Next();
        switch (argument.kind) {
            case CommandLineArgument::Kind::Option:
                Apply(argument.text, argument.value, options);
                break;
            case CommandLineArgument::Kind::MissingValue:
            case CommandLineArgument::Kind::Unknown:
                options.errors.push_back(ArgumentProblem(argument));
                break;
            case CommandLineArgument::Kind::Plain:
                // An empty documentPath means that none was given yet; the first document is kept
                // and each later one adds an error.
                if (!options.documentPath.empty()) {
                    options.errors.push_back(ArgumentProblem(argument) +
                                             ": only one document can be opened");
                } else {
                    options.documentPath = argument.text;
                }
                break;
        }
    }
    // Options that only qualify another one would otherwise be ignored without a word.
    if (!options.liveOrigins.empty() && !options.live) {
        // Also reached when --live had a bad value, since live is then unset: "--live x
        // --live-origin *" gives two lines.
        options.errors.push_back("--live-origin needs --live [ADDRESS:]PORT");
    }
    // Checked here and not in Apply because --overwrite may stand before --record.
    if (options.overwrite && options.recordPath.empty()) {
        options.errors.push_back("--overwrite needs --record FILE");
    }
    return options;
}

// Options, ranges and defaults are written out by hand, so a change to kOptions, kPollMinMs,
// kPollMaxMs or the defaults of LiveEndpoint has to be made in this text as well.
std::string KorvalisUsage() {
    return "Usage: Korvalis [--address A.B.C.D] [--reconnect] [DOCUMENT]\n"
           "       Korvalis --address A.B.C.D --connect [--poll MS] [--audio] [--jpeg]\n"
           "                [--quit-after SECONDS] [--stats] [--record FILE [--overwrite]]\n"
           "                [--reconnect]\n"
           "       Korvalis ... --live [ADDRESS:]PORT [--live-origin ORIGIN ...]\n"
           "\n"
           "Watches an AIBO robot over the network.\n"
           "\n"
           "  DOCUMENT              an existing file to take as the document: the window is\n"
           "                        named after it and Save Report writes the report into it;\n"
           "                        the connection dialog is skipped and the remembered\n"
           "                        address is connected at once\n"
           "  --address A.B.C.D     the robot's IPv4 address (the connection dialog shows it)\n"
           "  --connect             connect without the dialog; a failed connection exits 1\n"
           "  --poll MS             poll the robot every MS milliseconds (100 to 10000)\n"
           "  --audio               play the robot's sound\n"
           "  --jpeg                fetch JPEG pictures instead of YUV10\n"
           "  --quit-after SECONDS  end the program after this long\n"
           "  --stats               print ticks=N failed-steps=M messages=K at the end\n"
           "  --record FILE         record the session into FILE (MCAP), from the start to the\n"
           "                        end; a FILE that exists is refused (exit 1)\n"
           "  --overwrite           let --record replace FILE; it stays as it was until the\n"
           "                        recording has started\n"
           "  --reconnect           when the connection is lost, connect again (after 2, 4, 8,\n"
           "                        16, 30, 30 ... s), in this run only: the choice the window's\n"
           "                        menu remembers is neither used nor changed. An unattended\n"
           "                        run (--connect) reconnects only with this option\n"
           "  --live [ADDRESS:]PORT share the session live with Foxglove and other viewers of\n"
           "                        the Foxglove WebSocket protocol (ws://ADDRESS:PORT), in this\n"
           "                        run; ADDRESS defaults to 127.0.0.1. Anyone who can reach\n"
           "                        that address sees the robot's camera and hears its sound\n"
           "  --live-origin ORIGIN  also let web pages from ORIGIN (https://host:port) watch\n"
           "                        live; * lets any page watch. May be given more than once;\n"
           "                        needs --live\n"
           "  --help                print this text\n"
           "  --version             print the version, copyright and licence\n"
           "\n"
           "With --connect no message box opens: messages go to standard error.\n"
           "SIGINT and SIGTERM end the program cleanly.\n"
           "\n"
           "Exit status: 0 when the program ran and ended, 1 when an unattended connection\n"
           "failed, the DOCUMENT could not be opened, a recording could not be made or\n"
           "written or the live view could not listen (the reason is printed), 2 for a bad\n"
           "command line.\n";
}

std::string RecordingFileExistsProblem(const std::string& path) {
    return "cannot record to '" + path + "': File exists (give --overwrite to replace it)";
}

// The line has no newline at its end, for example "ticks=120 failed-steps=0 messages=3".
std::string StatsLine(long long ticks, long long failedSteps, long long messages) {
    return "ticks=" + std::to_string(ticks) + " failed-steps=" + std::to_string(failedSteps) +
           " messages=" + std::to_string(messages);
}
