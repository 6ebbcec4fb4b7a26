#pragma once
// Reading back an AVI file with ffprobe and ffmpeg, as players would see it.

#include <map>
#include <string>

// Output of a shell command (stdout; stderr too when asked); empty when it could not run.
[[nodiscard]] std::string RunCommand(const std::string& command);

// key=value pairs of one stream ("v:0", "a:0"): codec_name, width, height, r_frame_rate,
// nb_frames, sample_rate, channels, sample_fmt, nb_read_packets, duration. Empty when absent.
[[nodiscard]] std::map<std::string, std::string> ProbeStream(const std::string& path,
                                                             const std::string& stream);

// The bytes of every packet of one stream ("a:0") added up (0 for none). Sound
// is counted this way: ffmpeg may cut one sound chunk into several packets.
[[nodiscard]] long long PacketBytes(const std::string& path, const std::string& stream);

// A stream's duration in seconds as ffprobe gives it ("v:0", "a:0"); -1 when absent.
[[nodiscard]] double StreamDuration(const std::string& path, const std::string& stream);

// The number of streams in the file.
[[nodiscard]] int StreamCount(const std::string& path);

// "61/10" as 6.1.
[[nodiscard]] double RateOf(const std::string& rational);

// Everything ffmpeg says on a full decode that fails on any error; empty means clean.
[[nodiscard]] std::string DecodeErrors(const std::string& path);
