/*
 * Supplies the inputs and measurements the AVI tests rest on. Pictures and sound come from fixed
 * formulas, so a test can rebuild what it wrote and compare it with what comes back. The probing
 * and decoding helpers share one path: quote the file name, run ffprobe or ffmpeg through a shell,
 * then turn the captured stdout into fields, counts or raw bytes.
 */
#include "AviTestTools.h"

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    // mkdtemp overwrites the X's in place, so the pattern must be a writable string. If it fails,
    // m_path stays empty and the destructor removes nothing.
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/korva-avi-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) {
        m_path = pattern;
    }
}

TempDir::~TempDir() {
    if (!m_path.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
}

CommandResult RunCommand(const std::string& command) {
    CommandResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        // Appending by count keeps zero bytes, which raw video and sound contain.
        result.output.append(buffer, got);
    }
    const int status = pclose(pipe);
    // pclose returns a wait status, not an exit code; a shell ended by a signal gives -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        // Nothing can be escaped inside single quotes, so each quote closes the string, adds an
        // escaped one and reopens it: it's becomes 'it'\''s'.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

std::vector<std::uint8_t> TestPicture(int width, int height, int seed) {
    std::vector<std::uint8_t> picture(static_cast<std::size_t>(width * height * 3));
    for (int row = 0; row < height; ++row) {
        // Row 0 in memory is the bottom of the picture: at height 144 its fromTop is 143.
        const int fromTop = height - 1 - row;
        for (int x = 0; x < width; ++x) {
            std::uint8_t* pixel = &picture[static_cast<std::size_t>((row * width + x) * 3)];
            // The gradient ends at 199 and the seed adds at most 49, so blue peaks at 248 and
            // never wraps. Red, which takes the whole seed, stays within a byte up to seed 156 (99
            // + 156 = 255).
            pixel[0] = static_cast<std::uint8_t>(x * 200 / width + seed % 50);
            pixel[1] = static_cast<std::uint8_t>(fromTop * 200 / height + 20);
            pixel[2] = static_cast<std::uint8_t>((x + fromTop) * 100 / (width + height) + seed);
        }
    }
    return picture;
}

std::vector<std::uint8_t> TopDown(const std::vector<std::uint8_t>& bottomUp, int width,
                                  int height) {
    const auto stride = static_cast<std::size_t>(width * 3);
    std::vector<std::uint8_t> topDown(bottomUp.size());
    for (std::size_t row = 0; row < static_cast<std::size_t>(height); ++row) {
        std::copy_n(&bottomUp[(static_cast<std::size_t>(height) - 1 - row) * stride], stride,
                    &topDown[row * stride]);
    }
    return topDown;
}

std::vector<std::uint8_t> TestSound(int block) {
    std::vector<std::uint8_t> pcm(2048);
    for (std::size_t i = 0; i < pcm.size(); ++i) {
        // Block 0 starts 0, 7, 14 and block 1 starts 13, 20, 27. As 13 is odd, any 256 consecutive
        // block numbers give different bytes.
        pcm[i] = static_cast<std::uint8_t>((i * 7 + static_cast<std::size_t>(block) * 13) & 0xFF);
    }
    return pcm;
}

std::vector<std::map<std::string, std::string>> ProbeStreams(const std::string& path) {
    const CommandResult probe = RunCommand(
        "ffprobe -v error -show_entries "
        "stream=codec_name,codec_tag_string,width,height,r_frame_rate,time_base,nb_frames,"
        "sample_rate,channels,sample_fmt -of compact=p=0 " +
        ShellQuoted(path));
    std::vector<std::map<std::string, std::string>> streams;
    std::istringstream lines(probe.output);
    std::string line;
    while (std::getline(lines, line)) {
        std::map<std::string, std::string> fields;
        std::istringstream parts(line);
        std::string part;
        while (std::getline(parts, part, '|')) {
            // Splits at the first '=' only, so a value may contain another; a part without one is
            // dropped.
            const std::size_t equals = part.find('=');
            if (equals != std::string::npos) {
                fields[part.substr(0, equals)] = part.substr(equals + 1);
            }
        }
        streams.push_back(fields);
    }
    return streams;
}

std::vector<long> CountPackets(const std::string& path) {
    const CommandResult probe = RunCommand(
        "ffprobe -v error -count_packets -show_entries stream=nb_read_packets "
        "-of csv=p=0 " +
        ShellQuoted(path));
    std::vector<long> counts;
    std::istringstream lines(probe.output);
    std::string line;
    while (std::getline(lines, line)) {
        // strtol stops at the first non-digit, so a trailing separator does no harm.
        counts.push_back(std::strtol(line.c_str(), nullptr, 10));
    }
    return counts;
}

std::string DecodeErrors(const std::string& path) {
    const CommandResult decode =
        RunCommand("ffmpeg -nostdin -v error -err_detect explode -xerror -i " + ShellQuoted(path) +
                   " -map 0 -f null - 2>&1");
    // A silent failure must still give text, since callers take an empty string as success.
    if (decode.exitCode != 0 && decode.output.empty()) {
        return "ffmpeg exited with " + std::to_string(decode.exitCode);
    }
    return decode.output;
}

std::vector<std::uint8_t> DecodeFrame(const std::string& path, int index) {
    const CommandResult decode =
        RunCommand("ffmpeg -nostdin -v error -i " + ShellQuoted(path) + " -map 0:v -vf " +
                   ShellQuoted("select=eq(n\\," + std::to_string(index) + ")") +
                   " -vsync passthrough -frames:v 1 -f rawvideo -pix_fmt bgr24 - 2>/dev/null");
    return {decode.output.begin(), decode.output.end()};
}

std::vector<std::uint8_t> DecodeAudio(const std::string& path) {
    const CommandResult decode = RunCommand("ffmpeg -nostdin -v error -i " + ShellQuoted(path) +
                                            " -map 0:a -f s16le - 2>/dev/null");
    return {decode.output.begin(), decode.output.end()};
}

double MeanAbsDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    // Empty input also counts as the largest difference, so two failed decodes cannot pass as a
    // match.
    if (a.size() != b.size() || a.empty()) {
        return 255.0;
    }
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        sum += std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i]));
    }
    return sum / static_cast<double>(a.size());
}
