#include "record/SessionRecorder.h"

#include <algorithm>

#include "link/Protocol.h"
#include "record/JsonText.h"

namespace {

// A chunk ends at least this often, so a recording killed mid-way loses little.
constexpr std::uint64_t kFlushEveryNs = 2'000'000'000;

struct ReplyChannel {
    std::uint8_t command;
    const char* name;
    const char* framing;
};

constexpr ReplyChannel kReplyChannels[] = {
    {Command::Hello, "hello", "12 bytes, no length word"},
    {Command::AudioChunks, "audio", "uint32 LE length, then chunks of 2056 bytes"},
    {Command::Jpeg, "jpeg", "uint32 LE length, then a JPEG record"},
    {Command::ColorMap, "colormap", "uint32 LE length, then 6336 map cells"},
    {Command::Yuv10, "yuv10", "uint32 LE length, then a 31700-byte YUV10 record"},
    {Command::SemData, "semdata", "uint32 LE length, then event records of 44 bytes"},
    {Command::VoiceDict, "voicedict", "uint32 LE length, then 80 bytes"},
};

const char* const kTimeSchema =
    R"("timestamp":{"type":"object","properties":{"sec":{"type":"integer","minimum":0},)"
    R"("nsec":{"type":"integer","minimum":0,"maximum":999999999}}})";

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

}  // namespace

std::string SessionRecorder::ReplyTopic(std::uint8_t command) {
    for (const ReplyChannel& channel : kReplyChannels) {
        if (channel.command == command) {
            return std::string("/robot/reply/") + channel.name;
        }
    }
    return "/robot/reply/" + std::to_string(command);
}

bool SessionRecorder::Open(const std::string& path, const std::string& robotAddress) {
    McapWriter::Options options;
    options.worker = true;  // compression and disk writes stay off the caller's thread
    if (!m_writer.Open(path, "", "Korvalis session recorder", options)) {
        return false;
    }
    m_replyChannels.clear();
    for (const ReplyChannel& channel : kReplyChannels) {
        m_replyChannels[channel.command] =
            m_writer.AddChannel(0, ReplyTopic(channel.command), "application/octet-stream",
                                {{"command", std::to_string(channel.command)},
                                 {"framing", channel.framing},
                                 {"robot", robotAddress}});
    }
    const auto json = [this](const char* title, const std::string& schema, const std::string& topic,
                             const McapStringMap& metadata = {}) {
        return m_writer.AddChannel(m_writer.AddSchema(title, "jsonschema", schema), topic, "json",
                                   metadata);
    };
    m_jpegChannel = json("foxglove.CompressedImage", kCompressedImageSchema, "/camera/compressed");
    const std::uint16_t rawImage =
        m_writer.AddSchema("foxglove.RawImage", "jsonschema", kRawImageSchema);
    m_pictureChannel = m_writer.AddChannel(rawImage, "/camera/image", "json");
    for (std::size_t i = 0; i < kColorChannels.size(); ++i) {
        // Numbered topics: two channels share the legend "?".
        m_mapChannels[i] = m_writer.AddChannel(rawImage, "/colormap/" + std::to_string(i), "json",
                                               {{"legend", kColorChannels[i].legendWord}});
    }
    m_logChannel = json("foxglove.Log", kLogSchema, "/events/log");
    m_fieldsChannel = json("korvalis.EventRecord", kEventRecordSchema, "/events/record");
    const std::uint16_t lines = m_writer.AddSchema("korvalis.Lines", "jsonschema", kLinesSchema);
    m_moodsChannel = m_writer.AddChannel(lines, "/moods", "json");
    m_voiceChannel = json("korvalis.Line", kLineSchema, "/voice/commands");
    m_dictionaryChannel = m_writer.AddChannel(lines, "/voice/dictionary", "json");
    m_soundChannel = json("korvalis.SoundChunk", kSoundSchema, "/audio/pcm",
                          {{"sample_rate", "16000"}, {"channels", "2"}, {"format", "s16le"}});
    m_lastFlushNs = 0;
    return !m_writer.Failed();
}

bool SessionRecorder::Close() {
    return m_writer.Close();
}

void SessionRecorder::Write(std::uint16_t channel, const std::uint8_t* data, std::size_t size,
                            std::uint64_t timeNs) {
    if (!IsOpen()) {
        return;
    }
    (void)m_writer.Write(channel, timeNs, data, size);
    if (m_lastFlushNs == 0) {
        m_lastFlushNs = timeNs;
    } else if (timeNs >= m_lastFlushNs + kFlushEveryNs) {
        (void)m_writer.FlushChunk();
        m_lastFlushNs = timeNs;
    }
}

void SessionRecorder::Write(std::uint16_t channel, const std::string& json, std::uint64_t timeNs) {
    Write(channel, reinterpret_cast<const std::uint8_t*>(json.data()), json.size(), timeNs);
}

void SessionRecorder::RecordReply(std::uint8_t command, const std::uint8_t* bytes, std::size_t size,
                                  std::uint64_t timeNs) {
    const auto channel = m_replyChannels.find(command);
    if (channel != m_replyChannels.end()) {
        Write(channel->second, bytes, size, timeNs);
    }
}

void SessionRecorder::RecordJpegPicture(const std::uint8_t* jpeg, std::size_t size,
                                        std::uint64_t timeNs) {
    Write(m_jpegChannel,
          "{\"timestamp\":" + JsonTime(timeNs) +
              R"(,"frame_id":"camera","format":"jpeg","data":")" + Base64(jpeg, size) + "\"}",
          timeNs);
}

void SessionRecorder::RecordPicture(const FrameBuffer& frame, std::uint64_t timeNs) {
    // The frame is stored bottom-up; images are read top row first.
    FrameBuffer topDown;
    for (int row = 0; row < kFrameHeight; ++row) {
        std::copy_n(frame.begin() + (kFrameHeight - 1 - row) * kFrameRowBytes, kFrameRowBytes,
                    topDown.begin() + row * kFrameRowBytes);
    }
    Write(m_pictureChannel,
          "{\"timestamp\":" + JsonTime(timeNs) + R"(,"frame_id":"camera","width":)" +
              std::to_string(kFrameWidth) + ",\"height\":" + std::to_string(kFrameHeight) +
              R"(,"encoding":"bgr8","step":)" + std::to_string(kFrameRowBytes) + ",\"data\":\"" +
              Base64(topDown.data(), topDown.size()) + "\"}",
          timeNs);
}

void SessionRecorder::RecordColorMaps(const ColorDetectMap& map, std::uint64_t timeNs) {
    std::vector<std::uint8_t> mono(map.size());
    for (std::size_t channel = 0; channel < kColorChannels.size(); ++channel) {
        for (std::size_t cell = 0; cell < map.size(); ++cell) {
            mono[cell] = (map[cell] >> channel) & 1 ? 255 : 0;
        }
        Write(m_mapChannels[channel],
              "{\"timestamp\":" + JsonTime(timeNs) + R"(,"frame_id":"camera","width":)" +
                  std::to_string(kMapColumns) + ",\"height\":" + std::to_string(kMapRows) +
                  R"(,"encoding":"mono8","step":)" + std::to_string(kMapColumns) + ",\"data\":\"" +
                  Base64(mono.data(), mono.size()) + "\"}",
              timeNs);
    }
}

void SessionRecorder::RecordLogLine(const std::string& line, LogLevel level,
                                    const RecordFields& fields, std::uint64_t timeNs) {
    Write(m_logChannel,
          "{\"timestamp\":" + JsonTime(timeNs) +
              ",\"level\":" + std::to_string(static_cast<int>(level)) +
              ",\"message\":" + JsonQuoted(line) + R"(,"name":"Korvalis","file":"","line":0})",
          timeNs);
    if (fields.empty()) {
        return;
    }
    std::string json = "{\"timestamp\":" + JsonTime(timeNs);
    for (const auto& [name, value] : fields) {
        json += "," + JsonQuoted(name) + ":" + std::to_string(value);
    }
    Write(m_fieldsChannel, json + "}", timeNs);
}

std::string SessionRecorder::LinesJson(const std::vector<std::string>& lines,
                                       std::uint64_t timeNs) const {
    std::string json = "{\"timestamp\":" + JsonTime(timeNs) + ",\"lines\":[";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        json += (i == 0 ? "" : ",") + JsonQuoted(lines[i]);
    }
    return json + "]}";
}

void SessionRecorder::RecordMoods(const std::vector<std::string>& lines, std::uint64_t timeNs) {
    Write(m_moodsChannel, LinesJson(lines, timeNs), timeNs);
}

void SessionRecorder::RecordVoiceCommand(const std::string& line, std::uint64_t timeNs) {
    Write(m_voiceChannel,
          "{\"timestamp\":" + JsonTime(timeNs) + ",\"line\":" + JsonQuoted(line) + "}", timeNs);
}

void SessionRecorder::RecordDictionary(const std::vector<std::string>& lines,
                                       std::uint64_t timeNs) {
    Write(m_dictionaryChannel, LinesJson(lines, timeNs), timeNs);
}

void SessionRecorder::RecordSound(const std::uint8_t* pcm, std::size_t size, std::uint64_t timeNs) {
    Write(m_soundChannel,
          "{\"timestamp\":" + JsonTime(timeNs) + ",\"data\":\"" + Base64(pcm, size) + "\"}",
          timeNs);
}
