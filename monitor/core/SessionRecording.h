#pragma once
// Korvalis's session recording: one of the session's listeners. It takes the link's replies
// (kept as received, with the sound they carry) and what the monitor showed of them (picture,
// maps, event-log lines with their records, moods, voice lists), each stamped with the time
// its reply arrived.

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "frames/ColorDetectMap.h"
#include "frames/FrameBuffer.h"
#include "monitor/core/SessionListener.h"
#include "record/SessionRecorder.h"

class SessionRecording : public SessionListener {
public:
    SessionRecording() = default;
    ~SessionRecording() override;
    SessionRecording(const SessionRecording&) = delete;
    SessionRecording& operator=(const SessionRecording&) = delete;

    // Opens the file; false (nothing recorded) if it cannot be made.
    [[nodiscard]] bool Start(const std::string& path, const std::string& robotAddress);
    // Finishes the file; false if anything was not written.
    [[nodiscard]] bool Stop();
    bool IsRecording() const { return m_recording; }
    const std::string& Path() const { return m_path; }
    double ElapsedSeconds() const;
    std::uint64_t FileBytes() const { return m_recorder.FileBytes(); }
    // A write failed while recording: nothing more reaches the file, the owner should stop.
    bool Failed() const { return m_recorder.Failed(); }
    // Why the last recording lost what came after a failed write ("no space left on device");
    // empty when it did not, or while recording.
    const std::string& StopReason() const { return m_stopReason; }

    // A reply that arrived at timeNs (wall clock, ns since 1970), taken later by the thread
    // that owns the recording.
    void OnReplyAt(std::uint8_t command, const std::uint8_t* bytes, int size, std::uint64_t timeNs);

    void RepliesReceived(const CapturedReply* replies, std::size_t count) override;
    void PictureShown(const FrameBuffer& frame) override;
    void MapsShown(const ColorDetectMap& map) override;
    void LineAdded(const std::string& line, const std::uint8_t* record, bool lostRecords) override;
    void MoodsShown(const std::vector<std::string>& lines) override;
    void VoiceCommandAdded(const std::string& line) override;
    void DictionaryShown(const std::vector<std::string>& lines) override;

private:
    std::uint64_t ReplyTime(std::uint8_t command) const;

    SessionRecorder m_recorder;
    bool m_recording = false;
    std::string m_path;
    std::string m_stopReason;
    std::chrono::steady_clock::time_point m_started{};
    std::map<std::uint8_t, std::uint64_t> m_replyTimeNs;  // of each command's last reply
    std::uint8_t m_lastPictureCommand = 0;
    std::vector<std::uint8_t> m_lastJpeg;
};
