/*
 * Records a session into one MCAP file through McapWriter. Open declares every channel of
 * SessionChannels() and keeps the ids the writer gives out in the same order, so a channel's
 * position is all the Record methods need. These encode their data where needed and meet in the
 * byte overload of Write, which looks up the id, hands the message on and ends chunks by time.
 * While the writer is not open, messages are dropped.
 */
#include "record/SessionRecorder.h"

#include <map>

namespace {

// A chunk ends at least this often, so a recording killed mid-way loses little.
constexpr std::uint64_t kFlushEveryNs = 2'000'000'000;

}  // namespace

bool SessionRecorder::Open(const std::string& path, const std::string& robotAddress, bool replace) {
    McapWriter::Options options;
    options.worker = true;  // compression and disk writes stay off the caller's thread
    options.replace = replace;
    if (!m_writer.Open(path, "", "Korvalis session recorder", options)) {
        return false;
    }
    // Channels that share a schema name share one schema record.
    std::map<std::string, std::uint16_t> schemaIds;
    m_channelIds.clear();
    for (const SessionChannelInfo& channel : SessionChannels()) {
        // Id 0 stands for no schema, which is what the raw reply channels get; the writer's own
        // ids start at 1.
        std::uint16_t schemaId = 0;
        if (!channel.schemaName.empty()) {
            const auto known = schemaIds.find(channel.schemaName);
            // The camera image and the colour maps all name foxglove.RawImage: the first adds the
            // record and the rest reuse its id. Only the name is compared, so one name must go
            // with one schema text.
            schemaId = known != schemaIds.end()
                           ? known->second
                           : (schemaIds[channel.schemaName] = m_writer.AddSchema(
                                  channel.schemaName, channel.schemaEncoding, channel.schema));
        }
        McapStringMap metadata(channel.metadata.begin(), channel.metadata.end());
        if (channel.rawReply) {
            metadata.emplace_back("robot", robotAddress);
        }
        m_channelIds.push_back(
            m_writer.AddChannel(schemaId, channel.topic, channel.messageEncoding, metadata));
    }
    m_lastFlushNs = 0;
    // The file takes its path only with its channels in it: a file it replaces stays whole.
    return m_writer.PutInPlace();
}

bool SessionRecorder::Close() {
    return m_writer.Close();
}

void SessionRecorder::Write(std::size_t channel, const std::uint8_t* data, std::size_t size,
                            std::uint64_t timeNs) {
    // The range check also catches the kCount that ReplyChannelIndex returns, so replies to
    // commands without a channel are left out.
    if (!IsOpen() || channel >= m_channelIds.size()) {
        return;
    }
    (void)m_writer.Write(m_channelIds[channel], timeNs, data, size);
    // The first message only starts the clock. If it comes at 10 s, one at 11.9 s flushes nothing,
    // and one at 12 s ends the chunk after being added and restarts the count. No flush happens
    // here while no messages come.
    if (m_lastFlushNs == 0) {
        m_lastFlushNs = timeNs;
    } else if (timeNs >= m_lastFlushNs + kFlushEveryNs) {
        (void)m_writer.FlushChunk();
        m_lastFlushNs = timeNs;
    }
}

void SessionRecorder::Write(std::size_t channel, const std::string& json, std::uint64_t timeNs) {
    Write(channel, reinterpret_cast<const std::uint8_t*>(json.data()), json.size(), timeNs);
}

void SessionRecorder::RecordReply(std::uint8_t command, const std::uint8_t* bytes, std::size_t size,
                                  std::uint64_t timeNs) {
    Write(ReplyChannelIndex(command), bytes, size, timeNs);
}

void SessionRecorder::RecordJpegPicture(const std::uint8_t* jpeg, std::size_t size,
                                        std::uint64_t timeNs) {
    Write(SessionChannel::kCompressedImage, JpegPictureMessage(jpeg, size, timeNs), timeNs);
}

void SessionRecorder::RecordPicture(const FrameBuffer& frame, std::uint64_t timeNs) {
    Write(SessionChannel::kImage, PictureMessage(frame, timeNs), timeNs);
}

void SessionRecorder::RecordColorMaps(const ColorDetectMap& map, std::uint64_t timeNs) {
    for (std::size_t channel = 0; channel < kColorChannels.size(); ++channel) {
        Write(SessionChannel::kFirstColorMap + channel, ColorMapMessage(map, channel, timeNs),
              timeNs);
    }
}

void SessionRecorder::RecordLogLine(const std::string& line, LogLevel level,
                                    const RecordFields& fields, std::uint64_t timeNs) {
    Write(SessionChannel::kLog, LogLineMessage(line, level, timeNs), timeNs);
    // Both messages carry the same time, which lets a reader match the fields to their line. A
    // line without fields leaves the record channel untouched.
    if (!fields.empty()) {
        Write(SessionChannel::kEventRecord, EventRecordMessage(fields, timeNs), timeNs);
    }
}

void SessionRecorder::RecordMoods(const std::vector<std::string>& lines, std::uint64_t timeNs) {
    Write(SessionChannel::kMoods, LinesMessage(lines, timeNs), timeNs);
}

void SessionRecorder::RecordVoiceCommand(const std::string& line, std::uint64_t timeNs) {
    Write(SessionChannel::kVoiceCommands, VoiceCommandMessage(line, timeNs), timeNs);
}

void SessionRecorder::RecordDictionary(const std::vector<std::string>& lines,
                                       std::uint64_t timeNs) {
    Write(SessionChannel::kDictionary, LinesMessage(lines, timeNs), timeNs);
}

void SessionRecorder::RecordSound(const std::uint8_t* pcm, std::size_t size, std::uint64_t timeNs) {
    Write(SessionChannel::kSound, SoundMessage(pcm, size, timeNs), timeNs);
}
