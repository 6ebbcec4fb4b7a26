#pragma once
// Korvalis's session recording: one of the session's listeners. It writes the session's
// messages: the link's replies as received, with the sound they carry, and what the monitor
// showed of them (picture, maps, event-log lines with their records, moods, voice lists), each
// stamped with the time its reply arrived.

#include <chrono>
#include <cstdint>
#include <string>

#include "monitor/core/SessionMessages.h"
#include "record/SessionRecorder.h"

class SessionRecording : public SessionMessages {
public:
    SessionRecording() = default;
    ~SessionRecording() override;
    SessionRecording(const SessionRecording&) = delete;
    SessionRecording& operator=(const SessionRecording&) = delete;

    // Opens the file; false (nothing recorded, StartFailure() saying why) if it cannot be made.
    // A regular file at path is replaced only when replace says so, and only once the
    // recording has started.
    [[nodiscard]] bool Start(const std::string& path, const std::string& robotAddress,
                             bool replace = true);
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
    // Why the last Start recorded nothing ("no such file or directory"); empty after one that
    // started.
    const std::string& StartFailure() const { return m_startFailure; }

private:
    bool Taking() const override { return m_recording; }
    void Take(std::size_t channel, const std::uint8_t* payload, std::size_t size,
              std::uint64_t timeNs) override;

    SessionRecorder m_recorder;
    bool m_recording = false;
    std::string m_path;
    std::string m_stopReason;
    std::string m_startFailure;
    std::chrono::steady_clock::time_point m_started{};
};
