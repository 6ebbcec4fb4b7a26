#pragma once
// Everything a monitor session shows of the robot, for whoever wants it (the window, the
// session recording, ...). Calls come on the session's owner thread (the window's), in the
// order the session made them; each has nothing to do by default.
//
// A poll tick gives, step by step: the step's raw replies first, then what the step showed
// (picture; maps; per record: lost-records line, event line, moods, voice command, radar;
// dictionary; sound), and last the tick's report. A connection change gives ConnectionChanged
// and then the event-log lines that go with it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "frames/ColorDetectMap.h"
#include "frames/FrameBuffer.h"
#include "monitor/core/RadarFeed.h"
#include "monitor/core/ReplyCapture.h"
#include "monitor/core/TickReport.h"

class SessionListener {
public:
    virtual ~SessionListener() = default;

    // Whether the session should keep the link's replies for RepliesReceived; asked when a job
    // is posted.
    virtual bool WantsReplies() const { return false; }
    // Replies as the link received them, each with the time it arrived (only while a listener
    // wants them).
    virtual void RepliesReceived(const CapturedReply* /*replies*/, std::size_t /*count*/) {}
    virtual void PictureShown(const FrameBuffer& /*frame*/) {}
    virtual void MapsShown(const ColorDetectMap& /*map*/) {}
    // An event-log line: `record` is the 44-byte record it was made from, or null for the
    // monitor's own lines; lost-record lines are warnings.
    virtual void LineAdded(const std::string& /*line*/, const std::uint8_t* /*record*/,
                           bool /*lostRecords*/) {}
    virtual void MoodsShown(const std::vector<std::string>& /*lines*/) {}
    virtual void VoiceCommandAdded(const std::string& /*line*/) {}
    virtual void DictionaryShown(const std::vector<std::string>& /*lines*/) {}
    virtual void RadarChanged(const RadarUpdate& /*change*/) {}
    // Whole sound chunks of 2056 bytes, after they were queued for playing.
    virtual void SoundReceived(const std::uint8_t* /*chunks*/, int /*count*/) {}
    // The link opened (its head lines follow as event-log lines) or closed ("disconnected"
    // follows).
    virtual void ConnectionChanged(bool /*open*/) {}
    virtual void TickEnded(const TickReport& /*report*/) {}

protected:
    // When the session made the call being heard (wall clock, ns since 1970; 0 outside a call
    // from a session): the same for every listener of that call.
    std::uint64_t ToldAtNs() const { return m_toldAtNs; }

private:
    friend class MonitorSession;
    std::uint64_t m_toldAtNs = 0;
};
