#include "camtool/HeadlessOptions.h"

#include <charconv>
#include <cstdlib>

namespace {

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

class ArgReader {
public:
    explicit ArgReader(const std::vector<std::string>& args) : m_args(args) {}
    [[nodiscard]] bool AtEnd() const { return m_next >= m_args.size(); }
    [[nodiscard]] const std::string& Take() { return m_args[m_next++]; }
    // The value after an option; false when there is none.
    [[nodiscard]] bool TakeValue(std::string& value) {
        if (AtEnd()) {
            return false;
        }
        value = Take();
        return true;
    }

private:
    const std::vector<std::string>& m_args;
    std::size_t m_next = 0;
};

// One option that takes a value; false with the reason in error.
bool ApplyValueOption(const std::string& name, const std::string& value, HeadlessOptions& options,
                      std::string& error) {
    bool ok = true;
    if (name == "--address") {
        RobotAddress address{};
        ok = ParseStrictAddress(value, address);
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
        error = "unknown option " + name;
        return false;
    }
    if (!ok) {
        error = "bad value for " + name + ": " + value;
    }
    return ok;
}

bool IsValueOption(const std::string& name) {
    return name == "--address" || name == "--color" || name == "--compressor" ||
           name == "--quality" || name == "--seconds" || name == "--frames";
}

}  // namespace

bool ParseStrictAddress(const std::string& text, RobotAddress& address) {
    RobotAddress parsed{};
    std::size_t start = 0;
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        const std::size_t dot = text.find('.', start);
        const bool last = i + 1 == parsed.size();
        if (last != (dot == std::string::npos)) {
            return false;
        }
        const std::string part = text.substr(start, last ? std::string::npos : dot - start);
        int value = 0;
        if (part.empty() || part.size() > 3 || !ParseInt(part, 0, 255, value)) {
            return false;
        }
        parsed[i] = static_cast<std::uint8_t>(value);
        start = dot + 1;
    }
    address = parsed;
    return true;
}

bool ParseHeadlessOptions(const std::vector<std::string>& args, HeadlessOptions& options,
                          std::string& error) {
    options = HeadlessOptions{};
    ArgReader reader(args);
    bool commandGiven = false;
    bool optionGiven = false;
    while (!reader.AtEnd()) {
        const std::string arg = reader.Take();
        std::string value;
        if (arg == "--help" || arg == "-h") {
            options.mode = HeadlessOptions::Mode::Help;
            return true;
        }
        if (arg == "--version") {
            options.mode = HeadlessOptions::Mode::Version;
            return true;
        }
        if (arg == "--test-lan" || arg == "--capture") {
            if (commandGiven) {
                error = "give only one of --test-lan and --capture";
                return false;
            }
            commandGiven = true;
            if (arg == "--test-lan") {
                options.mode = HeadlessOptions::Mode::TestLan;
            } else {
                options.mode = HeadlessOptions::Mode::Capture;
                if (!reader.TakeValue(options.file) || options.file.empty()) {
                    error = "--capture needs a file name";
                    return false;
                }
            }
            continue;
        }
        // The address alone opens the dialog with it filled in.
        optionGiven = optionGiven || arg != "--address";
        if (arg == "--jpeg" || arg == "--yuv10") {
            options.pictureKind = arg == "--jpeg" ? PictureKind::Jpeg : PictureKind::Yuv10;
        } else if (arg == "--audio" || arg == "--no-audio") {
            options.audio = arg == "--audio";
        } else if (arg == "--overwrite") {
            options.overwrite = true;
        } else if (IsValueOption(arg)) {
            if (!reader.TakeValue(value)) {
                error = arg + " needs a value";
                return false;
            }
            if (!ApplyValueOption(arg, value, options, error)) {
                return false;
            }
        } else {
            error = "unknown option " + arg;
            return false;
        }
    }
    if (optionGiven && !commandGiven) {
        error = "options other than --address need --test-lan or --capture FILE";
        return false;
    }
    return true;
}

std::string HeadlessUsage() {
    return "Usage: Lumivor [--address A.B.C.D] the dialog, with this robot address filled in\n"
           "       Lumivor --test-lan [options]\n"
           "       Lumivor --capture FILE [options]\n"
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
           "  --version            Lumivor's version\n"
           "\n"
           "Exit status: 0 when the command ran, 1 when it failed (the reason is printed),\n"
           "2 for a bad command line.\n";
}
