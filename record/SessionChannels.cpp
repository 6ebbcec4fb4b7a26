/*
 * Describes the session's channels in one table, built on first use, and encodes decoded data as
 * the JSON text those channels carry. A channel is known by its position in the table, so the
 * order in which BuildChannels appends entries must match the constants in SessionChannel. Reply
 * channels come from kReplyChannels and take raw bytes, while each decoded channel pairs a JSON
 * schema with an encoder further down that must write the same property names.
 */
#include "record/SessionChannels.h"

#include <algorithm>

#include "link/Protocol.h"
#include "record/JsonText.h"

namespace {

struct ReplyChannel {
    std::uint8_t command;
    const char* name;
    const char* framing;
    // The reply carries a camera picture or colour maps: as droppable as the decoded ones, and
    // as large.
    bool picture = false;
};

// The row number is also the channel's position, because BuildChannels walks the rows in order and
// ReplyChannelIndex returns the row it finds.
constexpr ReplyChannel kReplyChannels[] = {
    {Command::Hello, "hello", "12 bytes, no length word"},
    {Command::AudioChunks, "audio", "uint32 LE length, then chunks of 2056 bytes"},
    {Command::Jpeg, "jpeg", "uint32 LE length, then a JPEG record", true},
    {Command::ColorMap, "colormap", "uint32 LE length, then 6336 map cells", true},
    {Command::Yuv10, "yuv10", "uint32 LE length, then a 31700-byte YUV10 record", true},
    {Command::SemData, "semdata", "uint32 LE length, then event records of 44 bytes"},
    {Command::VoiceDict, "voicedict", "uint32 LE length, then 80 bytes"},
};
// Decoded channels are numbered from kReplyCount on, so a row added without raising it would shift
// them all. Only the count is checked here, not the order.
static_assert(std::size(kReplyChannels) == SessionChannel::kReplyCount);

const char* const kTimeSchema =
    R"("timestamp":{"type":"object","properties":{"sec":{"type":"integer","minimum":0},)"
    R"("nsec":{"type":"integer","minimum":0,"maximum":999999999}}})";

// The properties must be a non-empty, comma-separated list without outer braces, since a comma is
// always put before it and the closing braces are added here. Nothing is escaped.
std::string ObjectSchema(const std::string& title, const std::string& properties) {
    return R"({"title":")" + title + R"(","type":"object","properties":{)" + kTimeSchema + "," +
           properties + "}}";
}

const std::string kCompressedImageSchema = ObjectSchema(
    "foxglove.CompressedImage",
    R"("frame_id":{"type":"string"},"data":{"type":"string","contentEncoding":"base64"},)"
    R"("format":{"type":"string"})");

const std::string kRawImageSchema = ObjectSchema(
    "foxglove.RawImage", R"("frame_id":{"type":"string"},"width":{"type":"integer","minimum":0},)"
                         R"("height":{"type":"integer","minimum":0},"encoding":{"type":"string"},)"
                         R"("step":{"type":"integer","minimum":0},)"
                         R"("data":{"type":"string","contentEncoding":"base64"})");

const std::string kLogSchema = ObjectSchema(
    "foxglove.Log",
    R"("level":{"type":"integer","minimum":0,"maximum":5},"message":{"type":"string"},)"
    R"("name":{"type":"string"},"file":{"type":"string"},"line":{"type":"integer","minimum":0})");

// No property is marked as required, so a record that lacks some of these still fits.
// EventRecordMessage takes its names from the caller, who has to spell them as here.
const std::string kEventRecordSchema = ObjectSchema(
    "korvalis.EventRecord",
    R"("sequence":{"type":"integer"},"status":{"type":"integer"},)"
    R"("event_code":{"type":"integer"},"sub_code":{"type":"integer"},)"
    R"("level":{"type":"integer"},"pitch":{"type":"integer"},"position":{"type":"integer"})");

const std::string kLinesSchema =
    ObjectSchema("korvalis.Lines", R"("lines":{"type":"array","items":{"type":"string"}})");

const std::string kLineSchema = ObjectSchema("korvalis.Line", R"("line":{"type":"string"})");

const std::string kSoundSchema =
    ObjectSchema("korvalis.SoundChunk", R"("data":{"type":"string","contentEncoding":"base64"})");

SessionChannelInfo JsonChannel(const std::string& topic, const char* schemaName,
                               const std::string& schema, bool picture = false) {
    SessionChannelInfo info;
    info.topic = topic;
    info.messageEncoding = "json";
    info.schemaName = schemaName;
    info.schemaEncoding = "jsonschema";
    info.schema = schema;
    info.picture = picture;
    return info;
}

std::vector<SessionChannelInfo> BuildChannels() {
    std::vector<SessionChannelInfo> channels;
    for (const ReplyChannel& reply : kReplyChannels) {
        SessionChannelInfo info;
        info.topic = ReplyTopic(reply.command);
        info.messageEncoding = "application/octet-stream";
        info.metadata = {{"command", std::to_string(reply.command)}, {"framing", reply.framing}};
        // Makes the recorder add the robot's address to the metadata. The schema fields stay
        // empty, so the channel is declared without a schema.
        info.rawReply = true;
        info.picture = reply.picture;
        channels.push_back(info);
    }
    channels.push_back(JsonChannel("/camera/compressed", "foxglove.CompressedImage",
                                   kCompressedImageSchema, true));
    channels.push_back(JsonChannel("/camera/image", "foxglove.RawImage", kRawImageSchema, true));
    // With seven reply channels and two camera channels before it, map i lands at position 9 + i,
    // which is kFirstColorMap + i.
    for (std::size_t i = 0; i < kColorChannels.size(); ++i) {
        // Numbered topics: two channels share the legend "?".
        SessionChannelInfo map = JsonChannel("/colormap/" + std::to_string(i), "foxglove.RawImage",
                                             kRawImageSchema, true);
        map.metadata = {{"legend", kColorChannels[i].legendWord}};
        channels.push_back(map);
    }
    channels.push_back(JsonChannel("/events/log", "foxglove.Log", kLogSchema));
    channels.push_back(JsonChannel("/events/record", "korvalis.EventRecord", kEventRecordSchema));
    channels.push_back(JsonChannel("/moods", "korvalis.Lines", kLinesSchema));
    channels.push_back(JsonChannel("/voice/commands", "korvalis.Line", kLineSchema));
    channels.push_back(JsonChannel("/voice/dictionary", "korvalis.Lines", kLinesSchema));
    SessionChannelInfo sound = JsonChannel("/audio/pcm", "korvalis.SoundChunk", kSoundSchema);
    sound.metadata = {{"sample_rate", "16000"}, {"channels", "2"}, {"format", "s16le"}};
    channels.push_back(sound);
    return channels;
}

// The step is the number of bytes in one row, so size should be step times height; this is not
// checked. Pixels go out as Base64 because JSON cannot hold raw bytes.
std::string RawImageMessage(std::uint64_t timeNs, int width, int height, const char* encoding,
                            int step, const std::uint8_t* data, std::size_t size) {
    return "{\"timestamp\":" + JsonTime(timeNs) + R"(,"frame_id":"camera","width":)" +
           std::to_string(width) + ",\"height\":" + std::to_string(height) + R"(,"encoding":")" +
           encoding + R"(","step":)" + std::to_string(step) + ",\"data\":\"" + Base64(data, size) +
           "\"}";
}

}  // namespace

const std::vector<SessionChannelInfo>& SessionChannels() {
    static const std::vector<SessionChannelInfo> channels = BuildChannels();
    return channels;
}

// An unknown command gives kCount, one past the last position in the table, so
// SessionRecorder::Write drops its message by the range check.
std::size_t ReplyChannelIndex(std::uint8_t command) {
    for (std::size_t i = 0; i < std::size(kReplyChannels); ++i) {
        if (kReplyChannels[i].command == command) {
            return i;
        }
    }
    return SessionChannel::kCount;
}

std::string ReplyTopic(std::uint8_t command) {
    const std::size_t index = ReplyChannelIndex(command);
    if (index < std::size(kReplyChannels)) {
        return std::string("/robot/reply/") + kReplyChannels[index].name;
    }
    return "/robot/reply/" + std::to_string(command);
}

std::string JpegPictureMessage(const std::uint8_t* jpeg, std::size_t size, std::uint64_t timeNs) {
    return "{\"timestamp\":" + JsonTime(timeNs) +
           R"(,"frame_id":"camera","format":"jpeg","data":")" + Base64(jpeg, size) + "\"}";
}

std::string PictureMessage(const FrameBuffer& frame, std::uint64_t timeNs) {
    // The frame is stored bottom-up; images are read top row first.
    FrameBuffer topDown;
    // With a height of 4, output row 0 comes from stored row 3 and output row 3 from stored row 0.
    // Whole rows are copied, so the pixels within a row keep their order.
    for (int row = 0; row < kFrameHeight; ++row) {
        std::copy_n(frame.begin() + (kFrameHeight - 1 - row) * kFrameRowBytes, kFrameRowBytes,
                    topDown.begin() + row * kFrameRowBytes);
    }
    return RawImageMessage(timeNs, kFrameWidth, kFrameHeight, "bgr8", kFrameRowBytes,
                           topDown.data(), topDown.size());
}

std::string ColorMapMessage(const ColorDetectMap& map, std::size_t colorChannel,
                            std::uint64_t timeNs) {
    std::vector<std::uint8_t> mono(map.size());
    for (std::size_t cell = 0; cell < map.size(); ++cell) {
        // Each colour channel has its own bit, so a cell can be white in several maps. A cell of 6
        // (binary 110) gives 255 for channels 1 and 2, and 0 for channel 0.
        mono[cell] = (map[cell] >> colorChannel) & 1 ? 255 : 0;
    }
    return RawImageMessage(timeNs, kMapColumns, kMapRows, "mono8", kMapColumns, mono.data(),
                           mono.size());
}

// The level goes out as its number, 2 for Info and 3 for Warning. JsonQuoted supplies the quotes
// around the line, so none are written here.
std::string LogLineMessage(const std::string& line, LogLevel level, std::uint64_t timeNs) {
    return "{\"timestamp\":" + JsonTime(timeNs) +
           ",\"level\":" + std::to_string(static_cast<int>(level)) +
           ",\"message\":" + JsonQuoted(line) + R"(,"name":"Korvalis","file":"","line":0})";
}

std::string EventRecordMessage(const RecordFields& fields, std::uint64_t timeNs) {
    std::string json = "{\"timestamp\":" + JsonTime(timeNs);
    for (const auto& [name, value] : fields) {
        // The timestamp already stands in the object, so every field can start with a comma: a
        // level of 2 appends ,"level":2. Without fields the object holds just the timestamp.
        json += "," + JsonQuoted(name) + ":" + std::to_string(value);
    }
    return json + "}";
}

std::string LinesMessage(const std::vector<std::string>& lines, std::uint64_t timeNs) {
    std::string json = "{\"timestamp\":" + JsonTime(timeNs) + ",\"lines\":[";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The first item gets no comma: lines a and b give ["a","b"], and an empty list gives [].
        json += (i == 0 ? "" : ",") + JsonQuoted(lines[i]);
    }
    return json + "]}";
}

std::string VoiceCommandMessage(const std::string& line, std::uint64_t timeNs) {
    return "{\"timestamp\":" + JsonTime(timeNs) + ",\"line\":" + JsonQuoted(line) + "}";
}

// Sample rate, channel count and sample format are not in the message; a reader finds them in the
// metadata BuildChannels gives /audio/pcm.
std::string SoundMessage(const std::uint8_t* pcm, std::size_t size, std::uint64_t timeNs) {
    return "{\"timestamp\":" + JsonTime(timeNs) + ",\"data\":\"" + Base64(pcm, size) + "\"}";
}
