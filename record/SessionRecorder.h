#pragma once
// A session recording: every reply of the robot as received, one channel per command, so the
// session can be served again; and decoded channels a robotics viewer shows without plug-ins
// (pictures, colour maps, event-log lines, moods, voice lists) plus the sound, all in one MCAP
// file. Each message is stamped with the time its reply arrived.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "frames/ColorDetectMap.h"
#include "frames/FrameBuffer.h"
#include "record/McapWriter.h"
#include "record/SessionChannels.h"

class SessionRecorder {
public:
    // The reply channels' topics, by command: "/robot/reply/<name>".
    static std::string ReplyTopic(std::uint8_t command) { return ::ReplyTopic(command); }

    // False, with FailureReason() saying why, when the file cannot be made or its channels not
    // written. A regular file at path is replaced only when replace says so.
    [[nodiscard]] bool Open(const std::string& path, const std::string& robotAddress,
                            bool replace = true);
    // Every message so far in the file; false if a write failed (see McapWriter).
    [[nodiscard]] bool FinishChunks() { return m_writer.FinishChunks(); }
    [[nodiscard]] bool Close();
    bool IsOpen() const { return m_writer.IsOpen(); }
    // A write failed, or Open did: the recording takes nothing more. Any thread.
    bool Failed() const { return m_writer.Failed(); }
    std::string FailureReason() const { return m_writer.FailureReason(); }
    std::uint64_t FileBytes() const { return m_writer.FileBytes(); }

    // A reply as it came over the link: the length word and payload (the hello: its 12 bytes).
    void RecordReply(std::uint8_t command, const std::uint8_t* bytes, std::size_t size,
                     std::uint64_t timeNs);
    void RecordJpegPicture(const std::uint8_t* jpeg, std::size_t size, std::uint64_t timeNs);
    void RecordPicture(const FrameBuffer& frame, std::uint64_t timeNs);
    void RecordColorMaps(const ColorDetectMap& map, std::uint64_t timeNs);
    // An event-log line; the fields of the record behind it (none for lines of our own) go to a
    // channel of their own beside it.
    void RecordLogLine(const std::string& line, LogLevel level, const RecordFields& fields,
                       std::uint64_t timeNs);
    void RecordMoods(const std::vector<std::string>& lines, std::uint64_t timeNs);
    void RecordVoiceCommand(const std::string& line, std::uint64_t timeNs);
    void RecordDictionary(const std::vector<std::string>& lines, std::uint64_t timeNs);
    // 16-bit stereo PCM at 16 kHz, as the robot's sound chunks carry it.
    void RecordSound(const std::uint8_t* pcm, std::size_t size, std::uint64_t timeNs);
    // A message already encoded for its channel (a position in SessionChannels()).
    void RecordMessage(std::size_t channel, const std::uint8_t* payload, std::size_t size,
                       std::uint64_t timeNs) {
        Write(channel, payload, size, timeNs);
    }

private:
    void Write(std::size_t channel, const std::string& json, std::uint64_t timeNs);
    void Write(std::size_t channel, const std::uint8_t* data, std::size_t size,
               std::uint64_t timeNs);

    McapWriter m_writer;
    // The file's channel ids, by position in SessionChannels().
    std::vector<std::uint16_t> m_channelIds;
    std::uint64_t m_lastFlushNs = 0;
};
