#pragma once
// The session's channels, described once for every consumer (the recording and the live view):
// topic, message encoding and schema of each, and the encoders that turn what the monitor
// decoded into each channel's message payload. Payloads carry Foxglove's JSON shapes, so a
// viewer shows them without plug-ins.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "frames/ColorDetectMap.h"
#include "frames/FrameBuffer.h"

enum class LogLevel : int { Info = 2, Warning = 3 };
using RecordFields = std::vector<std::pair<std::string, std::int64_t>>;

struct SessionChannelInfo {
    std::string topic;
    std::string messageEncoding;  // "json", or "application/octet-stream" for raw replies
    std::string schemaName;       // empty for raw replies
    std::string schemaEncoding;   // "jsonschema", or empty
    std::string schema;           // the JSON schema text, or empty
    // Facts a viewer may show beside the topic (name, value), in the order they are written.
    std::vector<std::pair<std::string, std::string>> metadata;
    // A reply channel carries the robot's bytes as they came; the robot's address goes beside it.
    bool rawReply = false;
    // Pictures may be dropped for a viewer that reads slowly; every other message must arrive.
    bool picture = false;
};

// Positions in SessionChannels(): the reply channels first, one per command, then the decoded
// channels in this order.
namespace SessionChannel {
constexpr std::size_t kReplyCount = 7;
constexpr std::size_t kCompressedImage = kReplyCount;
constexpr std::size_t kImage = kCompressedImage + 1;
constexpr std::size_t kFirstColorMap = kImage + 1;
constexpr std::size_t kLog = kFirstColorMap + std::tuple_size_v<decltype(kColorChannels)>;
constexpr std::size_t kEventRecord = kLog + 1;
constexpr std::size_t kMoods = kEventRecord + 1;
constexpr std::size_t kVoiceCommands = kMoods + 1;
constexpr std::size_t kDictionary = kVoiceCommands + 1;
constexpr std::size_t kSound = kDictionary + 1;
constexpr std::size_t kCount = kSound + 1;
}  // namespace SessionChannel

// Every channel of a session, in the order a recording declares them.
const std::vector<SessionChannelInfo>& SessionChannels();
// The position of the reply channel of `command`; kCount for a command without one.
std::size_t ReplyChannelIndex(std::uint8_t command);
// The reply channels' topics, by command: "/robot/reply/<name>".
std::string ReplyTopic(std::uint8_t command);

// The payloads, one encoder for each decoded channel (a raw reply is its own payload).
std::string JpegPictureMessage(const std::uint8_t* jpeg, std::size_t size, std::uint64_t timeNs);
std::string PictureMessage(const FrameBuffer& frame, std::uint64_t timeNs);
// One colour channel of the map, as a black-and-white picture.
std::string ColorMapMessage(const ColorDetectMap& map, std::size_t colorChannel,
                            std::uint64_t timeNs);
std::string LogLineMessage(const std::string& line, LogLevel level, std::uint64_t timeNs);
// The fields of the record behind an event-log line.
std::string EventRecordMessage(const RecordFields& fields, std::uint64_t timeNs);
// Moods and the voice dictionary.
std::string LinesMessage(const std::vector<std::string>& lines, std::uint64_t timeNs);
std::string VoiceCommandMessage(const std::string& line, std::uint64_t timeNs);
// 16-bit stereo PCM at 16 kHz, as the robot's sound chunks carry it.
std::string SoundMessage(const std::uint8_t* pcm, std::size_t size, std::uint64_t timeNs);
