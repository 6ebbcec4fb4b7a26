/*
 * Keeps at most one recording going: a start first finishes the running one, and messages reach
 * the recorder through Take while the recording flag makes Taking() true.
 */
#include "monitor/core/SessionRecording.h"

SessionRecording::~SessionRecording() {
    (void)Stop();
}

bool SessionRecording::Start(const std::string& path, const std::string& robotAddress,
                             bool replace) {
    (void)Stop();
    m_stopReason.clear();
    m_startFailure.clear();
    if (!m_recorder.Open(path, robotAddress, replace)) {
        m_startFailure = m_recorder.FailureReason();
        return false;
    }
    m_path = path;
    m_recording = true;
    m_started = std::chrono::steady_clock::now();
    // Without this, the new recording's first messages could carry reply times from before it
    // began.
    ForgetReplies();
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
    // Close stands left of the && so that it runs even after the chunks failed.
    return m_recorder.Close() && chunksWritten;
}

double SessionRecording::ElapsedSeconds() const {
    if (!IsRecording()) {
        return 0;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_started).count();
}

void SessionRecording::Take(std::size_t channel, const std::uint8_t* payload, std::size_t size,
                            std::uint64_t timeNs) {
    m_recorder.RecordMessage(channel, payload, size, timeNs);
}
