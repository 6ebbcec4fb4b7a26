/*
 * Runs ffprobe and ffmpeg through a shell and turns their text into values tests can compare.
 * RunCommand collects the output for the other functions, which parse it line by line, count its
 * lines or hand it back whole. StreamDuration builds on ProbeStream's fields. The commands' exit
 * status is not looked at, so a failed probe shows only as missing fields, a zero count or -1.
 */
#include "tests/camtool/AviProbe.h"

#include <array>
#include <cstdio>
#include <sstream>

std::string RunCommand(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return output;
    }
    std::array<char, 4096> chunk;
    std::size_t got = 0;
    // fread gives 0 only at the end of the output or on an error, so short reads don't end the
    // loop.
    while ((got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) {
        output.append(chunk.data(), got);
    }
    ::pclose(pipe);
    return output;
}

// The nw=1 option leaves out ffprobe's section lines, so what remains is key=value pairs such as
// "width=640".
std::map<std::string, std::string> ProbeStream(const std::string& path, const std::string& stream) {
    const std::string text = RunCommand(
        "ffprobe -v error -count_packets -select_streams " + stream +
        " -show_entries stream=codec_name,width,height,r_frame_rate,nb_frames,sample_rate,"
        "channels,sample_fmt,nb_read_packets,duration -of default=nw=1 '" +
        path + "'");
    std::map<std::string, std::string> fields;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos) {
            fields[line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
    // ffprobe counts no packets of a stream that has none as "N/A".
    if (fields.count("codec_name") != 0 && fields["nb_read_packets"] == "N/A") {
        fields.insert_or_assign("nb_read_packets", std::string(1, '0'));
    }
    return fields;
}

long long PacketBytes(const std::string& path, const std::string& stream) {
    const std::string text =
        RunCommand("ffprobe -v error -select_streams " + stream +
                   " -show_entries packet=size -of csv=p=0 '" + path + "' 2>/dev/null");
    long long total = 0;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty()) {
            // Each line is one packet's size: lines of 400 and 250 add up to 650.
            total += std::stoll(line);
        }
    }
    return total;
}

double StreamDuration(const std::string& path, const std::string& stream) {
    auto fields = ProbeStream(path, stream);
    double seconds = -1;
    // A missing field reads as empty text and "N/A" is no number; both fail here and lead on to
    // the sample count.
    if (std::sscanf(fields["duration"].c_str(), "%lf", &seconds) == 1) {
        return seconds;
    }
    // PCM in AVI: ffprobe gives the length in samples instead.
    double samples = 0;
    double rate = 0;
    if (std::sscanf(fields["nb_frames"].c_str(), "%lf", &samples) == 1 &&
        std::sscanf(fields["sample_rate"].c_str(), "%lf", &rate) == 1 && rate > 0) {
        // For example, 96000 samples at 48000 a second last 2 seconds.
        return samples / rate;
    }
    return -1;
}

int StreamCount(const std::string& path) {
    const std::string text =
        RunCommand("ffprobe -v error -show_entries stream=index -of csv=p=0 '" + path + "'");
    int count = 0;
    for (const char c : text) {
        // ffprobe prints one index a line, so newlines count streams.
        count += c == '\n' ? 1 : 0;
    }
    return count;
}

double RateOf(const std::string& rational) {
    const std::size_t slash = rational.find('/');
    if (slash == std::string::npos) {
        return 0;
    }
    // "30000/1001" gives about 29.97; text without a slash has already returned 0.
    return std::stod(rational.substr(0, slash)) / std::stod(rational.substr(slash + 1));
}

std::string DecodeErrors(const std::string& path) {
    // The null output decodes everything and writes no file; 2>&1 brings ffmpeg's messages into
    // the text that RunCommand captures.
    return RunCommand("ffmpeg -nostdin -v error -err_detect explode -xerror -i '" + path +
                      "' -map 0 -f null - 2>&1");
}
