/*
 * Turns the program's arguments into simulator options, replay settings and the help and version
 * flags. CommandLineReader splits the arguments with the help of the kOptions table;
 * ParseSimCommandLine walks through them once and hands the values to small parsers that write
 * straight into the caller's SimCommandLine. The parsers answer only true or false, so the
 * one-line reason is worded in the loop. The first problem ends the parse with earlier options
 * already stored, so the result counts only when true comes back.
 */
#include "robotsim/SimCommandLine.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

#include "link/Protocol.h"
#include "platform/AddressText.h"
#include "platform/CommandLineReader.h"

namespace {

// 0 is the scripting stick, 1 to 4 the robot's software sticks.
constexpr std::uint8_t kLastStickType = 4;

struct NamedCommand {
    const char* name;
    std::uint8_t code;
};

// Searched from the top by exact, case-sensitive match, so "Jpeg" is not found. SimUsage repeats
// these words by hand and has to change with the table.
constexpr NamedCommand kCommandNames[] = {
    {"hello", Command::Hello},
    {"audio", Command::AudioChunks},
    {"jpeg", Command::Jpeg},
    {"map", Command::ColorMap},
    {"yuv", Command::Yuv10},
    {"events", Command::SemData},
    {"dict", Command::VoiceDict},
    {"devctrl", Command::DevCtrl},
    {"audiostart", Command::AudioStart},
};

// True marks an option that takes a value; the flags leave it out. A new option needs a row here
// and a branch in ParseSimCommandLine: with a row alone it ends in that function's last else and
// is reported as unknown.
constexpr KnownOption kOptions[] = {
    {"--help"},
    {"-h"},
    {"--version"},
    {"--wrong-yuv-tag"},
    {"--flood"},
    {"--verbose"},
    {"--replay-once"},
    {"--address", true},
    {"--port", true},
    {"--signature", true},
    {"--robot-version", true},
    {"--stick", true},
    {"--language", true},
    {"--seq-gap", true},
    {"--speed", true},
    {"--seed", true},
    {"--fault", true},
    {"--camera-fps", true},
    {"--events-per-tick", true},
    {"--sound-chunks", true},
    {"--replay", true},
    {"--replay-speed", true},
};

// Reads the whole text as a decimal or 0x number between low and high. The value is written only
// on success, so a default already in it survives a failure. Without bounds the limits of the type
// apply: for std::uint8_t, 255 passes and 256 fails.
template <typename Number>
bool ParseNumber(std::string_view text, Number& value,
                 Number low = std::numeric_limits<Number>::min(),
                 Number high = std::numeric_limits<Number>::max()) {
    int base = 10;
    // from_chars does not take a 0x prefix itself, so it is cut off here: "0x1F" becomes "1F" in
    // base 16, giving 31. A bare "0x" is too short for this test, stays decimal and fails below,
    // because reading stops at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    Number parsed{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed, base);
    // Reading can stop early without an error, as in "12ab", where end points at the a. Comparing
    // end with the end of the text refuses such leftovers; overflow is reported through error.
    if (error != std::errc{} || end != text.data() + text.size() || text.empty() || parsed < low ||
        parsed > high) {
        return false;
    }
    value = parsed;
    return true;
}

// Names are tried before numbers, so jpeg and a numeric code both work. Any code from 0 to 255 is
// accepted, whether or not the table names it.
bool ParseCommand(std::string_view text, std::uint8_t& command) {
    for (const auto& named : kCommandNames) {
        if (text == named.name) {
            command = named.code;
            return true;
        }
    }
    return ParseNumber<std::uint8_t>(text, command);
}

// KIND or KIND=VALUE into the fault.
bool ApplyFaultKind(std::string_view kind, CommandFault& fault) {
    // Without an equals sign find returns npos, and substr(0, npos) is the whole text, so "random"
    // becomes the name with an empty value. The kinds that need a number then fail in ParseNumber
    // on that empty value.
    const auto equals = kind.find('=');
    const std::string_view name = kind.substr(0, equals);
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view{} : kind.substr(equals + 1);
    if (name == "random") {
        fault.randomBytes = true;
        // This kind takes no value, so "random=5" is refused.
        return value.empty();
    }
    if (name == "zero") {
        if (value == "always") {
            // -1 stands for "always". The lower bound of 0 below keeps a typed -1 from meaning the
            // same: "zero=3" stores 3 and "zero=-1" fails.
            fault.zeroReplies = -1;
            return true;
        }
        return ParseNumber(value, fault.zeroReplies, 0);
    }
    if (name == "length") {
        // A negative length word is allowed, so no lower bound is given and the full 32-bit range
        // passes. The local variable leaves fault.length untouched when the text is not a number.
        std::int32_t length = 0;
        if (!ParseNumber(value, length)) {
            return false;
        }
        fault.length = length;
        return true;
    }
    if (name == "stall") {
        // The flag is kept apart from the time, so "stall=0" still sets it, with stallMs at 0.
        fault.stallAfterLength = true;
        return ParseNumber(value, fault.stallMs, 0);
    }
    if (name == "close") {
        return ParseNumber(value, fault.closeAtByte, 0);
    }
    if (name == "delay") {
        return ParseNumber(value, fault.delayMs, 0);
    }
    return false;
}

// Major and minor are two whole numbers, not a decimal fraction: "2.52" gives 2 and 52, and "2.05"
// gives minor 5. Only the first dot splits, so "2.5.1" fails on the "5.1" left for the minor
// number.
bool ParseVersion(std::string_view text, SimOptions& options) {
    const auto dot = text.find('.');
    return dot != std::string_view::npos && ParseNumber(text.substr(0, dot), options.major) &&
           ParseNumber(text.substr(dot + 1), options.minor);
}

// "10:3" sets sequenceGapEvery to 10 and sequenceGapSize to 3. The first must be at least 1, while
// a size of 0 is accepted.
bool ParseSequenceGap(std::string_view text, SimOptions& options) {
    const auto colon = text.find(':');
    return colon != std::string_view::npos &&
           ParseNumber(text.substr(0, colon), options.sequenceGapEvery, 1) &&
           ParseNumber(text.substr(colon + 1), options.sequenceGapSize, 0);
}

// The hello reply carries the signature as up to 7 ASCII letters and a terminating zero.
bool ParseSignature(std::string_view text, SimOptions& options) {
    // Plain range checks keep the test to ASCII; std::isalpha would depend on the locale and is
    // undefined for negative char values.
    const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (text.empty() || text.size() > 7 || !std::all_of(text.begin(), text.end(), isLetter)) {
        return false;
    }
    // Without clearing first, a shorter text would be followed by leftover letters of the
    // signature before it. This also supplies the terminating zero, since memcpy copies the
    // letters alone.
    options.signature = {};
    std::memcpy(options.signature.data(), text.data(), text.size());
    return true;
}

// A factor like 1, 2.5 or 0 (as fast as asked).
bool ParseSpeedFactor(const std::string& text, double& speed) {
    double parsed = 0;
    // from_chars uses a point as the decimal mark whatever the locale, so "2.5" reads the same
    // everywhere and "2,5" is refused for its leftover text.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error != std::errc{} || end != text.data() + text.size() || text.empty() || parsed < 0 ||
        parsed > 1000) {
        return false;
    }
    speed = parsed;
    return true;
}

// The parsed RobotAddress is thrown away: parsing serves as the check, and the options keep the
// text as typed.
bool ParseAddress(const std::string& text, SimOptions& options) {
    RobotAddress address{};
    if (!ParseStrictDottedAddress(text, address)) {
        return false;
    }
    options.bindAddress = text;
    return true;
}

}  // namespace

// Works through the arguments in order, so a later value replaces an earlier one for the same
// option. --help and --version only set flags and do not stop the loop: "--help --port x" still
// fails on the port. Options that are not given keep the values already in parsed.
bool ParseSimCommandLine(const std::vector<std::string>& arguments, SimCommandLine& parsed,
                         std::string& error) {
    SimOptions& options = parsed.options;
    CommandLineReader reader(arguments, kOptions);
    while (!reader.AtEnd()) {
        const CommandLineArgument argument = reader.Next();
        const std::string& option = argument.text;
        if (argument.kind != CommandLineArgument::Kind::Option) {
            error = ArgumentProblem(argument);
            return false;
        }
        if (option == "--help" || option == "-h") {
            parsed.help = true;
            continue;
        }
        if (option == "--version") {
            parsed.version = true;
            continue;
        }
        if (option == "--wrong-yuv-tag") {
            options.wrongYuvTag = true;
            continue;
        }
        if (option == "--flood") {
            options.flood = true;
            continue;
        }
        if (option == "--verbose") {
            options.quiet = false;
            continue;
        }
        if (option == "--replay-once") {
            parsed.replay.once = true;
            continue;
        }
        // The flags have all continued by now, so the options below are those that carry a value.
        const std::string& value = argument.value;
        bool understood = false;
        std::string_view why;  // what the option takes, where its name does not say it
        if (option == "--address") {
            understood = ParseAddress(value, options);
        } else if (option == "--port") {
            understood = ParseNumber(value, options.port);
        } else if (option == "--signature") {
            understood = ParseSignature(value, options);
            why = "1 to 7 ASCII letters";
        } else if (option == "--robot-version") {
            understood = ParseVersion(value, options);
        } else if (option == "--stick") {
            // The type is spelled out because the compiler would otherwise deduce Number as int
            // from the 0 and as std::uint8_t from kLastStickType, and reject the call.
            understood = ParseNumber<std::uint8_t>(value, options.stickType, 0, kLastStickType);
            why = "a stick type from 0 to 4";
        } else if (option == "--language") {
            understood = ParseNumber(value, options.language);
        } else if (option == "--seq-gap") {
            understood = ParseSequenceGap(value, options);
        } else if (option == "--speed") {
            understood = ParseNumber<std::int64_t>(value, options.bytesPerSecond, 0);
        } else if (option == "--camera-fps") {
            understood = ParseNumber(value, options.cameraFps, 0, 1000);
        } else if (option == "--events-per-tick") {
            understood = ParseNumber(value, options.eventsPerReply, 1, kSemDataMaxRecords);
        } else if (option == "--sound-chunks") {
            understood = ParseNumber(value, options.soundChunksPerReply, 1, kAudioMaxChunks);
        } else if (option == "--seed") {
            understood = ParseNumber(value, options.seed);
        } else if (option == "--replay") {
            parsed.replayPath = value;
            // main takes an empty replayPath to mean that no recording is wanted, so an empty
            // value is refused here instead of quietly serving the scene.
            understood = !value.empty();
        } else if (option == "--replay-speed") {
            understood = ParseSpeedFactor(value, parsed.replay.speed);
        } else if (option == "--fault") {
            // "jpeg:zero=3" splits at the first colon into the command jpeg and the kind "zero=3".
            // The order of the terms matters: command is a placeholder 0 until ParseCommand
            // succeeds, and only then picks the entry of options.faults to change. Repeating the
            // option for one command changes the same entry, so different kinds combine.
            const auto colon = value.find(':');
            std::uint8_t command = 0;
            understood =
                colon != std::string::npos &&
                ParseCommand(std::string_view(value).substr(0, colon), command) &&
                ApplyFaultKind(std::string_view(value).substr(colon + 1), options.faults[command]);
        } else {
            error = ArgumentProblem({CommandLineArgument::Kind::Unknown, option, value});
            return false;
        }
        if (!understood) {
            error = InvalidValueProblem(option, value, why);
            return false;
        }
    }
    return true;
}

// A raw string, so it is printed as it stands, line breaks included. Its ranges, names and
// defaults are typed by hand, so a bound or option changed in the parser has to be changed here
// too.
std::string SimUsage() {
    return R"(Usage: robotsim [options]

A simulated robot: serves the robot's protocol on TCP (one client after another), with a
synthetic scene (a floor, a red block, a pink ball rolling in and out of view, a hand now and
then), its colour maps, event records, voice dictionary and microphone sound (a little tune).
Prints "robotsim listening on ADDRESS:PORT" when ready; SIGINT or SIGTERM end it (exit 0).

Options:
  --address A          listen on this IPv4 address (default 127.0.0.1)
  --port P             listen on this port (default 21001; 0 picks a free one)
  --signature TEXT     server signature sent in the hello reply, 1 to 7 ASCII letters
                       (default: the shared server signature)
  --robot-version M.N  the robot's software version in the hello reply (default 2.52)
  --stick N            stick type in the hello reply, 0 to 4 (default 1; 0 scripting stick)
  --language N         language code in the hello reply (default 0)
  --wrong-yuv-tag      send YUV10 records with a wrong tag word
  --seq-gap N:SIZE     every N-th event record skips SIZE sequence numbers
  --speed BYTES        limit replies to this many bytes a second (a slow wireless link)
  --camera-fps N       a new picture only N times a second, length 0 ("nothing yet") to a
                       request before it is ready (default 0: a picture for every request)
  --events-per-tick N  a busy robot: every event reply carries N records (1 to 100)
  --sound-chunks N     every sound reply carries N chunks (1 to 10), more than real time
  --flood              after both hellos of a connection, stream random bytes without pause
  --fault CMD:KIND     misbehave for one command (repeatable; faults of one command add up)
        CMD is a command code (decimal or 0x hex) or one of: hello audio jpeg map yuv
        events dict devctrl audiostart. KIND is one of:
          zero=N       answer the first N requests with length 0 ("nothing yet")
          zero=always  answer every request with length 0
          length=N     send length word N (with N filler bytes when positive)
          stall=MS     send the length word, then nothing for MS ms, then the rest
          close=BYTE   close the connection after BYTE reply bytes (length word included)
          random       answer with 1 to 4096 random bytes
          delay=MS     wait MS ms before answering
  --seed N             seed of the scene, events and faults (default 1)
  --replay FILE        serve a session recording (an .mcap file recorded by Korvalis): each
                       request gets that command's next recorded reply, paced as recorded;
                       a request before its reply's time gets "nothing yet" (length 0); when
                       a command's replies run out its replay starts over; a file whose
                       records come to more than 512 MiB (read or decompressed), with a
                       record or chunk over 64 MiB or more than a million records, is refused
  --replay-speed X     play the recording X times as fast (default 1; 0: as fast as asked)
  --replay-once        after the last reply of a command, answer "nothing yet"
  --verbose            log every request (and connections) on standard error
  --help               show this text
  --version            show robotsim's own version

Example: robotsim --address 127.0.0.1 --fault jpeg:zero=3 --fault events:stall=2500

Exit status: 0 when stopped by SIGINT or SIGTERM (or after --help, --version), 1 when it
cannot listen or the recording to replay is refused (it cannot be opened, is not MCAP, is
damaged before its first reply, passes the bounds above or holds no replies), with the reason
on standard error, 2 for a bad command line.
)";
}
