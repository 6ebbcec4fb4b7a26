/*
 * Turns the argument list into a HeadlessOptions value, or into one line saying why it cannot. A
 * reader built on the option table splits the arguments; the loop handles commands and plain flags
 * itself and passes the remaining options to ApplyValueOption, which picks a parser by name. The
 * first problem ends the parse. Whether the options have a command to go with is judged after the
 * last argument, so a command may come before or after its options.
 */
#include "camtool/HeadlessOptions.h"

#include <charconv>
#include <cstdlib>

#include "platform/CommandLineReader.h"

namespace {

// from_chars takes no leading space or plus sign and stops at the first foreign character, so 75x
// ends short of the text and is refused, as is a number too big for int. The bounds are inclusive:
// with 1 to 100, 100 passes and 101 fails. value changes only on success.
bool ParseInt(const std::string& text, int low, int high, int& value) {
    int parsed = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, parsed);
    if (text.empty() || result.ec != std::errc{} || result.ptr != end || parsed < low ||
        parsed > high) {
        return false;
    }
    value = parsed;
    return true;
}

bool ParseSeconds(const std::string& text, double& seconds) {
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    // strtod takes exponents, so 1e3 means 1000, and the end test refuses trailing text as in 5s.
    // Asking for not above zero also refuses NaN, which compares false with everything; infinity
    // fails the upper bound.
    if (text.empty() || end != text.c_str() + text.size() || !(parsed > 0.0) || parsed > 1e7) {
        return false;
    }
    seconds = parsed;
    return true;
}

bool ParseColour(const std::string& text, ColourMode& mode) {
    if (text == "none") {
        mode = ColourMode::None;
    } else if (text == "border") {
        mode = ColourMode::Border;
    } else if (text == "side") {
        mode = ColourMode::Side;
    } else {
        return false;
    }
    return true;
}

bool ParseCompressor(const std::string& text, CompressorChoice::Kind& kind) {
    if (text == "full") {
        kind = CompressorChoice::Kind::FullFrames;
    } else if (text == "mjpeg") {
        kind = CompressorChoice::Kind::MotionJpeg;
    } else {
        return false;
    }
    return true;
}

// "; valid arguments are: 'a', 'b'" for an option that takes one of a fixed set of words,
// else nothing: the usage text says what the others take.
std::string AcceptedValues(const std::string& option) {
    // Keep these words the same as those ParseColour and ParseCompressor accept, or the error text
    // will mislead.
    const char* words = option == "--color"        ? "'none', 'border', 'side'"
                        : option == "--compressor" ? "'full', 'mjpeg'"
                                                   : nullptr;
    return words == nullptr ? std::string() : std::string("; valid arguments are: ") + words;
}

// true marks an option that takes a value. A new entry also needs a branch in ParseHeadlessOptions
// or ApplyValueOption; without one it ends as an unrecognized option.
constexpr KnownOption kOptions[] = {
    {"--help"},
    {"-h"},
    {"--version"},
    {"--test-lan"},
    {"--capture", true},
    {"--jpeg"},
    {"--yuv10"},
    {"--audio"},
    {"--no-audio"},
    {"--overwrite"},
    {"--address", true},
    {"--color", true},
    {"--compressor", true},
    {"--quality", true},
    {"--seconds", true},
    {"--frames", true},
};

// One option that takes a value; false with the reason in error.
bool ApplyValueOption(const std::string& name, const std::string& value, HeadlessOptions& options,
                      std::string& error) {
    bool ok = true;
    if (name == "--address") {
        RobotAddress address{};
        ok = ParseStrictDottedAddress(value, address);
        // Stored whether or not the text parsed, as are seconds and frames below, so the options
        // mean something only when the result is true.
        options.address = address;
    } else if (name == "--color") {
        ok = ParseColour(value, options.colourMode);
    } else if (name == "--compressor") {
        ok = ParseCompressor(value, options.compressor.kind);
    } else if (name == "--quality") {
        ok = ParseInt(value, 1, 100, options.compressor.quality);
    } else if (name == "--seconds") {
        double seconds = 0;
        ok = ParseSeconds(value, seconds);
        options.seconds = seconds;
    } else if (name == "--frames") {
        int frames = 0;
        ok = ParseInt(value, 1, 1000000000, frames);
        options.frames = frames;
    } else {
        error = "unrecognized option '" + name + "'";
        return false;
    }
    if (!ok) {
        error = InvalidValueProblem(name, value) + AcceptedValues(name);
    }
    return ok;
}

}  // namespace

bool ParseHeadlessOptions(const std::vector<std::string>& args, HeadlessOptions& options,
                          std::string& error) {
    // Nothing from an earlier parse into the same object survives.
    options = HeadlessOptions{};
    CommandLineReader reader(args, kOptions);
    bool commandGiven = false;
    bool optionGiven = false;
    while (!reader.AtEnd()) {
        const CommandLineArgument arg = reader.Next();
        const std::string& name = arg.text;
        if (arg.kind == CommandLineArgument::Kind::Unknown ||
            arg.kind == CommandLineArgument::Kind::Plain) {
            error = ArgumentProblem(arg);
            return false;
        }
        // Returns at once, so what follows is not examined: --help --bogus succeeds, while --bogus
        // --help fails on its first argument. A command given earlier is replaced by the help
        // mode.
        if (name == "--help" || name == "-h") {
            options.mode = HeadlessOptions::Mode::Help;
            return true;
        }
        if (name == "--version") {
            options.mode = HeadlessOptions::Mode::Version;
            return true;
        }
        if (name == "--test-lan" || name == "--capture") {
            // Naming the same command twice is refused as well.
            if (commandGiven) {
                error = "give only one of --test-lan and --capture";
                return false;
            }
            commandGiven = true;
            if (name == "--test-lan") {
                options.mode = HeadlessOptions::Mode::TestLan;
            } else {
                options.mode = HeadlessOptions::Mode::Capture;
                options.file = arg.value;
                // This branch skips the missing-value test further down, so an empty file name has
                // to be caught here.
                if (options.file.empty()) {
                    error = InvalidValueProblem(name, arg.value, "a file name is needed");
                    return false;
                }
            }
            continue;
        }
        // The address alone opens the dialog with it filled in.
        optionGiven = optionGiven || name != "--address";
        if (arg.kind == CommandLineArgument::Kind::MissingValue) {
            error = ArgumentProblem(arg);
            return false;
        }
        if (name == "--jpeg" || name == "--yuv10") {
            // The later of two opposites wins: --jpeg --yuv10 leaves Yuv10. The sound flags work
            // the same way.
            options.pictureKind = name == "--jpeg" ? PictureKind::Jpeg : PictureKind::Yuv10;
        } else if (name == "--audio" || name == "--no-audio") {
            options.audio = name == "--audio";
        } else if (name == "--overwrite") {
            options.overwrite = true;
        } else if (!ApplyValueOption(name, arg.value, options, error)) {
            return false;
        }
    }
    // Tested after the loop so that --jpeg --test-lan is accepted as well as the reverse. --jpeg
    // alone fails here, while --address alone passes and leaves the mode at Dialog.
    if (optionGiven && !commandGiven) {
        error = "options other than --address need --test-lan or --capture FILE";
        return false;
    }
    return true;
}

// The limits and defaults in this text are written by hand: a change to the parsers' bounds or to
// the initial values in HeadlessOptions needs the same change here.
std::string HeadlessUsage() {
    return "Usage: Lumivor [--address A.B.C.D]\n"
           "       Lumivor --test-lan [options]\n"
           "       Lumivor --capture FILE [options]\n"
           "\n"
           "Without --test-lan or --capture: the camera tool's dialog, with the robot address\n"
           "A.B.C.D filled in when it is given.\n"
           "\n"
           "Without a window: measure how fast pictures arrive (--test-lan), or record the\n"
           "camera, and the robot's sound, into the AVI file FILE (--capture). Both print the\n"
           "statistics text of the status window when they end.\n"
           "\n"
           "Options:\n"
           "  --address A.B.C.D    the robot (default: the address the dialog last used,\n"
           "                       else 10.0.1.100)\n"
           "  --jpeg | --yuv10     picture kind (default --yuv10)\n"
           "  --color MODE         colour detection: none, border (8 separate maps around\n"
           "                       the picture) or side (1 merged map beside it); default none\n"
           "  --audio | --no-audio record the sound too (capture; default --audio)\n"
           "  --compressor KIND    full (full frames, uncompressed) or mjpeg (Motion JPEG);\n"
           "                       default full\n"
           "  --quality Q          Motion JPEG quality, 1 to 100 (default 75)\n"
           "  --seconds S          stop after S seconds: a number above 0 and up to\n"
           "                       10000000 (fractions allowed, e.g. 2.5)\n"
           "  --frames N           stop after N pictures\n"
           "                       (without either: stop on Ctrl+C or SIGTERM)\n"
           "  --overwrite          replace FILE if it exists (else the capture does nothing)\n"
           "  --help               this text\n"
           "  --version            Lumivor's version, copyright and licence\n"
           "\n"
           "Exit status: 0 when the command ran (or the dialog was closed), 1 when it failed:\n"
           "no connection, no display for the dialog, or a recording that could not be\n"
           "written (the reason is printed); 2 for a bad command line.\n";
}
