#pragma once
// What the AVI tests share: a temporary folder, test pictures and sound, and ffprobe/ffmpeg
// run on the files written.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    [[nodiscard]] const std::string& Path() const { return m_path; }
    [[nodiscard]] std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

struct CommandResult {
    int exitCode = -1;
    std::string output;  // stdout, bytes as they came
};

// Runs a shell command line and collects its standard output.
[[nodiscard]] CommandResult RunCommand(const std::string& command);

// 'text' with the shell's quoting.
[[nodiscard]] std::string ShellQuoted(const std::string& text);

// A smooth picture, bottom-up BGR, different for each seed: blue runs left to right, green
// from top to bottom, so a picture shown upside down or mirrored no longer matches.
[[nodiscard]] std::vector<std::uint8_t> TestPicture(int width, int height, int seed);

// The same picture turned top-down, as ffmpeg's bgr24 output lists rows.
[[nodiscard]] std::vector<std::uint8_t> TopDown(const std::vector<std::uint8_t>& bottomUp,
                                                int width, int height);

// 2048 bytes of 16-bit stereo PCM, different for each block number.
[[nodiscard]] std::vector<std::uint8_t> TestSound(int block);

// ffprobe's view of each stream: codec_name, width, r_frame_rate, nb_frames, time_base, ...
[[nodiscard]] std::vector<std::map<std::string, std::string>> ProbeStreams(const std::string& path);

// Packets ffprobe reads for each stream (-count_packets); empty on failure.
[[nodiscard]] std::vector<long> CountPackets(const std::string& path);

// Everything a full decode that stops at the first error prints; empty for a sound file.
[[nodiscard]] std::string DecodeErrors(const std::string& path);

// The video frame number `index`, decoded by ffmpeg to top-down bgr24.
[[nodiscard]] std::vector<std::uint8_t> DecodeFrame(const std::string& path, int index);

// The whole audio stream decoded to 16-bit stereo PCM.
[[nodiscard]] std::vector<std::uint8_t> DecodeAudio(const std::string& path);

// Mean absolute difference of two byte arrays of the same size (255 when the sizes differ).
[[nodiscard]] double MeanAbsDifference(const std::vector<std::uint8_t>& a,
                                       const std::vector<std::uint8_t>& b);
