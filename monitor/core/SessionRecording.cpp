#include "monitor/core/SessionRecording.h"

#include "audio/AudioChunks.h"
#include "link/Protocol.h"
#include "monitor/core/SemData.h"

namespace {

std::uint64_t NowNs() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count());
}

}  // namespace

SessionRecording::~SessionRecording() {
    (void)Stop();
}

bool SessionRecording::Start(const std::string& path, const std::string& robotAddress) {
    (void)Stop();
    m_stopReason.clear();
    if (!m_recorder.Open(path, robotAddress)) {
        return false;
    }
    m_path = path;
    m_recording = true;
    m_started = std::chrono::steady_clock::now();
    m_replyTimeNs.clear();
    m_lastPictureCommand = 0;
    m_lastJpeg.clear();
    return true;
}

bool SessionRecording::Stop() {
    if (!m_recording) {
        return false;
    }
    m_recording = false;
    const bool chunksWritten = m_recorder.FinishChunks();
    if (!chunksWritten) {
        m_stopReason = m_recorder.FailureReason();
    }
    return m_recorder.Close() && chunksWritten;
}

double SessionRecording::ElapsedSeconds() const {
    if (!IsRecording()) {
        return 0;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_started).count();
}

std::uint64_t SessionRecording::ReplyTime(std::uint8_t command) const {
    const auto found = m_replyTimeNs.find(command);
    return found == m_replyTimeNs.end() ? NowNs() : found->second;
}

void SessionRecording::RepliesReceived(const CapturedReply* replies, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const CapturedReply& reply = replies[i];
        OnReplyAt(reply.command, reply.bytes.data(), static_cast<int>(reply.bytes.size()),
                  reply.timeNs);
    }
}

void SessionRecording::OnReplyAt(std::uint8_t command, const std::uint8_t* bytes, int size,
                                 std::uint64_t now) {
    if (!IsRecording()) {
        return;
    }
    m_replyTimeNs[command] = now;
    m_recorder.RecordReply(command, bytes, static_cast<std::size_t>(size), now);
    const std::uint8_t* payload = bytes + kLengthWordBytes;
    const int length = size - kLengthWordBytes;
    if (length <= 0 || command == Command::Hello) {
        return;
    }
    if (command == Command::Jpeg || command == Command::Yuv10) {
        m_lastPictureCommand = command;
        if (command == Command::Jpeg) {
            m_lastJpeg.assign(payload, payload + length);
        }
    } else if (command == Command::AudioChunks) {
        const int chunks = AudioChunksInReply(length);
        for (int i = 0; i < chunks; ++i) {
            m_recorder.RecordSound(payload + i * kAudioChunkBytes + kAudioChunkHeaderBytes,
                                   kAudioPcmBytes, now);
        }
    }
}

void SessionRecording::PictureShown(const FrameBuffer& frame) {
    if (!IsRecording()) {
        return;
    }
    if (m_lastPictureCommand == Command::Jpeg) {
        m_recorder.RecordJpegPicture(m_lastJpeg.data(), m_lastJpeg.size(),
                                     ReplyTime(Command::Jpeg));
    } else {
        m_recorder.RecordPicture(frame, ReplyTime(Command::Yuv10));
    }
}

void SessionRecording::MapsShown(const ColorDetectMap& map) {
    if (!IsRecording()) {
        return;
    }
    m_recorder.RecordColorMaps(map, ReplyTime(Command::ColorMap));
}

void SessionRecording::LineAdded(const std::string& line, const std::uint8_t* record,
                                 bool lostRecords) {
    if (!IsRecording()) {
        return;
    }
    RecordFields fields;
    if (record != nullptr) {
        const SemDataFields f = ReadSemRecord(record);
        fields = {{"sequence", f.sequence}, {"status", f.status}, {"event_code", f.eventCode},
                  {"sub_code", f.subCode},  {"level", f.level},   {"pitch", f.pitch},
                  {"position", f.position}};
    }
    const std::uint64_t time =
        record != nullptr || lostRecords ? ReplyTime(Command::SemData) : NowNs();
    m_recorder.RecordLogLine(line, lostRecords ? LogLevel::Warning : LogLevel::Info, fields, time);
}

void SessionRecording::MoodsShown(const std::vector<std::string>& lines) {
    if (!IsRecording()) {
        return;
    }
    m_recorder.RecordMoods(lines, ReplyTime(Command::SemData));
}

void SessionRecording::VoiceCommandAdded(const std::string& line) {
    if (!IsRecording()) {
        return;
    }
    m_recorder.RecordVoiceCommand(line, ReplyTime(Command::SemData));
}

void SessionRecording::DictionaryShown(const std::vector<std::string>& lines) {
    if (!IsRecording()) {
        return;
    }
    m_recorder.RecordDictionary(lines, ReplyTime(Command::VoiceDict));
}
