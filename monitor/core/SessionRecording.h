#pragma once
// Korvalis's session recording: watches the link's replies (kept as received, with the sound
// they carry) and takes what the monitor showed of them (picture, maps, event-log lines with
// their records, moods, voice lists), each stamped with the time its reply arrived.

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "frames/ColorDetectMap.h"
#include "frames/FrameBuffer.h"
#include "link/RobotLink.h"
#include "record/SessionRecorder.h"

class SessionRecording : public ReplyObserver {
public:
    SessionRecording() = default;
    ~SessionRecording() override;
    SessionRecording(const SessionRecording&) = delete;
    SessionRecording& operator=(const SessionRecording&) = delete;

    // Opens the file and starts watching the link; false (nothing watched) if it cannot be made.
    [[nodiscard]] bool Start(const std::string& path, RobotLink& link,
                             const std::string& robotAddress);
    // Stops watching and finishes the file; false if anything was not written.
    [[nodiscard]] bool Stop();
    bool IsRecording() const { return m_link != nullptr; }
    const std::string& Path() const { return m_path; }
    double ElapsedSeconds() const;
    std::uint64_t FileBytes() const { return m_recorder.FileBytes(); }
    // A write failed while recording: nothing more reaches the file, the owner should stop.
    bool Failed() const { return m_recorder.Failed(); }
    // Why the last recording lost what came after a failed write ("no space left on device");
    // empty when it did not, or while recording.
    const std::string& StopReason() const { return m_stopReason; }

    void OnReply(std::uint8_t command, const std::uint8_t* bytes, int size) override;
    // A reply that arrived at timeNs (wall clock, ns since 1970), taken later by the thread
    // that owns the recording.
    void OnReplyAt(std::uint8_t command, const std::uint8_t* bytes, int size, std::uint64_t timeNs);

    // What the view showed, after it showed it.
    void PictureShown(const FrameBuffer& frame);
    void MapsShown(const ColorDetectMap& map);
    // An event-log line: `record` is the 44-byte record it was made from, or null for the
    // monitor's own lines; lost-record lines are warnings.
    void LineAdded(const std::string& line, const std::uint8_t* record, bool lostRecords);
    void MoodsShown(const std::vector<std::string>& lines);
    void VoiceCommandAdded(const std::string& line);
    void DictionaryShown(const std::vector<std::string>& lines);

private:
    std::uint64_t ReplyTime(std::uint8_t command) const;

    SessionRecorder m_recorder;
    RobotLink* m_link = nullptr;
    std::string m_path;
    std::string m_stopReason;
    std::chrono::steady_clock::time_point m_started{};
    std::map<std::uint8_t, std::uint64_t> m_replyTimeNs;  // of each command's last reply
    std::uint8_t m_lastPictureCommand = 0;
    std::vector<std::uint8_t> m_lastJpeg;
};
