/*
 * Turns what a session shows into timed messages for the channels that are wanted. Raw replies
 * must come first: TakeReply notes when each command's reply arrived, and the later callbacks read
 * that time back through ReplyTime, so a message carries its reply's arrival time rather than the
 * time it was shown. JPEG bytes are also kept from the reply, to be passed on as received. A flag
 * ties a picture reply to the picture shown in the same tick.
 */
#include "monitor/core/SessionMessages.h"

#include <utility>

#include "audio/AudioChunks.h"
#include "link/Protocol.h"
#include "monitor/core/ReplyCapture.h"
#include "monitor/core/SemData.h"
#include "record/SessionChannels.h"

namespace {

RecordFields FieldsOf(const std::uint8_t* record) {
    if (record == nullptr) {
        return {};
    }
    const SemDataFields f = ReadSemRecord(record);
    return {{"sequence", f.sequence}, {"status", f.status}, {"event_code", f.eventCode},
            {"sub_code", f.subCode},  {"level", f.level},   {"pitch", f.pitch},
            {"position", f.position}};
}

}  // namespace

// Clears everything remembered from replies, so no earlier time or picture is attached to a later
// message; until new replies come, ReplyTime falls back to NowNs.
void SessionMessages::ForgetReplies() {
    m_replyTimeNs.clear();
    m_lastPictureCommand = 0;
    m_lastJpeg.clear();
    m_pictureReplyTaken = false;
}

std::uint64_t SessionMessages::NowNs() const {
    // During a session's call this is the time shared by its listeners; outside one, ToldAtNs is 0
    // and the wall clock is read.
    return ToldAtNs() != 0 ? ToldAtNs() : WallClockNs();
}

std::uint64_t SessionMessages::ReplyTime(std::uint8_t command) const {
    const auto found = m_replyTimeNs.find(command);
    return found == m_replyTimeNs.end() ? NowNs() : found->second;
}

void SessionMessages::TakeText(std::size_t channel, const std::string& payload,
                               std::uint64_t timeNs) {
    Take(channel, reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size(), timeNs);
}

void SessionMessages::RepliesReceived(const CapturedReply* replies, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const CapturedReply& reply = replies[i];
        TakeReply(reply.command, reply.bytes.data(), reply.bytes.size(), reply.timeNs);
    }
}

void SessionMessages::TakeReply(std::uint8_t command, const std::uint8_t* bytes, std::size_t size,
                                std::uint64_t now) {
    if (!Taking()) {
        return;
    }
    // Noted even when the raw reply channel is not wanted, because the messages made from shown
    // data need this time.
    m_replyTimeNs[command] = now;
    const std::size_t replyChannel = ReplyChannelIndex(command);
    // The raw channel gets the whole reply, including the length word that the payload below
    // leaves out.
    if (Wants(replyChannel)) {
        Take(replyChannel, bytes, size, now);
    }
    // Besides skipping replies without a payload, this keeps the unsigned subtraction below from
    // wrapping round.
    if (size <= kLengthWordBytes || command == Command::Hello) {
        return;
    }
    const std::uint8_t* payload = bytes + kLengthWordBytes;
    const std::size_t length = size - kLengthWordBytes;
    if (command == Command::Jpeg || command == Command::Yuv10) {
        m_lastPictureCommand = command;
        m_pictureReplyTaken = true;
        if (command == Command::Jpeg) {
            // Copied because the picture message is made later, in PictureShown.
            m_lastJpeg.assign(payload, payload + length);
        }
    } else if (command == Command::AudioChunks && Wants(SessionChannel::kSound)) {
        const int chunks = AudioChunksInReply(static_cast<int>(length));
        for (int i = 0; i < chunks; ++i) {
            // Chunks lie kAudioChunkBytes apart; the header of each is skipped and only its PCM
            // bytes are sent. The chunks of one reply share its arrival time.
            TakeText(SessionChannel::kSound,
                     SoundMessage(payload + i * kAudioChunkBytes + kAudioChunkHeaderBytes,
                                  kAudioPcmBytes, now),
                     now);
        }
    }
}

void SessionMessages::PictureShown(const FrameBuffer& frame) {
    if (!Taking()) {
        return;
    }
    // Reading the flag also clears it, so one reply accounts for one shown picture.
    const bool replyTaken = std::exchange(m_pictureReplyTaken, false);
    if (!replyTaken) {
        // The picture and the time of an older reply would pass for this one's.
        if (Wants(SessionChannel::kImage)) {
            const std::uint64_t time = NowNs();
            TakeText(SessionChannel::kImage, PictureMessage(frame, time), time);
        }
        return;
    }
    // A picture that came as JPEG goes only to the compressed channel, with the bytes of the
    // reply; the decoded frame is not sent for it. Yuv10 pictures are sent from the frame.
    if (m_lastPictureCommand == Command::Jpeg) {
        if (Wants(SessionChannel::kCompressedImage)) {
            const std::uint64_t time = ReplyTime(Command::Jpeg);
            TakeText(SessionChannel::kCompressedImage,
                     JpegPictureMessage(m_lastJpeg.data(), m_lastJpeg.size(), time), time);
        }
    } else if (Wants(SessionChannel::kImage)) {
        const std::uint64_t time = ReplyTime(Command::Yuv10);
        TakeText(SessionChannel::kImage, PictureMessage(frame, time), time);
    }
}

// A picture reply whose picture was not shown (a JPEG that does not decode) is no later
// tick's.
void SessionMessages::TickEnded(const TickReport& /*report*/) {
    m_pictureReplyTaken = false;
}

void SessionMessages::MapsShown(const ColorDetectMap& map) {
    if (!Taking()) {
        return;
    }
    // Taken once, so that the maps of one reply carry the same time.
    const std::uint64_t time = ReplyTime(Command::ColorMap);
    for (std::size_t channel = 0; channel < kColorChannels.size(); ++channel) {
        if (Wants(SessionChannel::kFirstColorMap + channel)) {
            TakeText(SessionChannel::kFirstColorMap + channel, ColorMapMessage(map, channel, time),
                     time);
        }
    }
}

void SessionMessages::LineAdded(const std::string& line, const std::uint8_t* record,
                                bool lostRecords) {
    if (!Taking()) {
        return;
    }
    // Record lines and lost-record warnings both stem from the event reply and take its arrival
    // time; the monitor's own lines have no reply behind them and take the current time.
    const std::uint64_t time =
        record != nullptr || lostRecords ? ReplyTime(Command::SemData) : NowNs();
    if (Wants(SessionChannel::kLog)) {
        TakeText(SessionChannel::kLog,
                 LogLineMessage(line, lostRecords ? LogLevel::Warning : LogLevel::Info, time),
                 time);
    }
    // One event line can produce two messages: its text on the log channel and its decoded fields
    // here. Each channel is checked separately.
    if (record != nullptr && Wants(SessionChannel::kEventRecord)) {
        TakeText(SessionChannel::kEventRecord, EventRecordMessage(FieldsOf(record), time), time);
    }
}

void SessionMessages::MoodsShown(const std::vector<std::string>& lines) {
    if (Taking() && Wants(SessionChannel::kMoods)) {
        // Moods are shown while event records are handled, hence the SemData reply's time.
        const std::uint64_t time = ReplyTime(Command::SemData);
        TakeText(SessionChannel::kMoods, LinesMessage(lines, time), time);
    }
}

void SessionMessages::VoiceCommandAdded(const std::string& line) {
    if (Taking() && Wants(SessionChannel::kVoiceCommands)) {
        // Voice commands also come from event records and share that reply's time.
        const std::uint64_t time = ReplyTime(Command::SemData);
        TakeText(SessionChannel::kVoiceCommands, VoiceCommandMessage(line, time), time);
    }
}

void SessionMessages::DictionaryShown(const std::vector<std::string>& lines) {
    if (Taking() && Wants(SessionChannel::kDictionary)) {
        // The dictionary has a reply of its own, so its time is looked up under VoiceDict.
        const std::uint64_t time = ReplyTime(Command::VoiceDict);
        TakeText(SessionChannel::kDictionary, LinesMessage(lines, time), time);
    }
}
