#pragma once
// The monitor's engine: the one link to the robot and the thread it exchanges on, the
// connection options, what the robot told of itself (stick code, software version, mood
// levels, the last event sequence number) and the session recording. User requests and poll
// ticks run on the link's thread one at a time; what they bring is turned into results here,
// on the owner's thread (the window's), and handed to every listener in the order it came.
// Made on the owner's thread; every function is for that thread only.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/RobotLink.h"
#include "monitor/core/ConnectFailure.h"
#include "monitor/core/MoodStore.h"
#include "monitor/core/SessionListener.h"
#include "monitor/core/SessionRecording.h"
#include "monitor/core/TickReport.h"
#include "monitor/core/VoiceNames.h"
#include "picture/PictureKind.h"
#include "platform/AddressText.h"
#include "platform/LinkWorker.h"

struct PollReplies;

struct ConnectionOptions {
    RobotAddress address = kDefaultRobotAddress;
    bool audio = false;
    int pollIntervalMs = 200;
    PictureKind picture = PictureKind::Yuv10;
};

struct ConnectResult {
    bool opened = false;            // the TCP connect and the first hello worked
    bool accepted = false;          // and the robot's software passed the second hello's check
    const char* refusal = nullptr;  // the check's own message for a refused robot, or null
};

class MonitorSession {
public:
    // wake as for the worker's hand-off: the owner should run RunHandBacks soon.
    explicit MonitorSession(HandOff::Wake wake = {});
    // Lets a running exchange end (at once unless it is a connection), then closes the link.
    ~MonitorSession();
    MonitorSession(const MonitorSession&) = delete;
    MonitorSession& operator=(const MonitorSession&) = delete;

    // The recording listens from the start; others add themselves and remove themselves
    // before they go.
    void AddListener(SessionListener* listener);
    void RemoveListener(SessionListener* listener);

    // Read when a connection or a tick starts; the link's thread works with a copy.
    [[nodiscard]] ConnectionOptions& Options() { return m_options; }
    [[nodiscard]] const ConnectionOptions& Options() const { return m_options; }
    // Where the voice name file is looked up; it is read once for each connection made. None
    // by default.
    void SetVoiceNameFileLookup(std::function<std::string()> lookup);

    [[nodiscard]] bool IsOpen() const { return m_link.IsOpen(); }
    // "not connected" while the link is closed, otherwise the dotted address.
    [[nodiscard]] std::string AddressText() const;
    [[nodiscard]] const std::string& StickCode() const { return m_stickCode; }
    [[nodiscard]] const std::string& SoftwareVersion() const {
        return m_softwareVersion;
    }  // "2.52"
    [[nodiscard]] const std::array<std::int32_t, kMoodCount>& Moods() const { return m_moods; }
    [[nodiscard]] std::int32_t LastSequence() const { return m_lastSequence; }  // -1: none yet
    // Why the last connection attempt failed; None after a good one.
    [[nodiscard]] ConnectFailure LastConnectFailure() const { return m_connectFailure; }
    // The last failure in plain words ("nothing is listening there ...").
    [[nodiscard]] std::string ConnectFailureReason() const;

    // Runs what the link's thread handed back: the results reach the listeners here.
    void RunHandBacks() { m_worker.RunHandBacks(); }
    // Until every job posted so far has run and been handed back (at most their time-outs).
    void WaitIdle() { m_worker.WaitIdle(); }
    [[nodiscard]] bool Idle() const { return m_worker.Idle(); }

    // The TCP connect and both hellos on the link's thread, to the address of the options;
    // `then` runs once they are judged. A refused robot's link is closed again.
    void Connect(std::function<void(const ConnectResult&)> then);
    // Closes the link; only while idle (no job may hold it).
    void CloseLink();
    // A running exchange fails at once and so do the jobs waiting (not during a connection).
    void Interrupt();

    // One poll tick: its exchanges on the link's thread, its results to the listeners.
    void StartTick();
    [[nodiscard]] bool TickRunning() const { return m_ticksRunning > 0; }
    [[nodiscard]] const TickStats& Stats() const { return m_stats; }
    void ResetTickStats() { m_stats = {}; }

    // Device control: three bytes on the link after what waits; `then` tells whether they went.
    void SendDevCtrl(std::uint8_t item, std::uint8_t value, std::function<void(bool sent)> then);
    // Asks the robot for its sound (after the other queued sends) when the device is open.
    void SendSoundStart();
    // Any other exchange, on the link's thread after what waits; its replies are kept while
    // recording and reach the listeners before `then` runs here.
    void PostExchange(std::function<void(RobotLink&)> work, std::function<void()> then = {});

    // Re-tells the listeners what they show of the session: the moods; the connection and its
    // lines; one line of the monitor's own ("connecting").
    void PublishMoods();
    void PublishConnection();
    void Announce(const std::string& line);

    // Jobs posted from now keep their replies for the recording. A file at path is replaced
    // only when replace says so (see SessionRecording::Start).
    [[nodiscard]] bool StartRecording(const std::string& path, const std::string& robotAddress,
                                      bool replace = true);
    [[nodiscard]] bool StopRecording() { return m_recording.Stop(); }
    [[nodiscard]] const SessionRecording& Recording() const { return m_recording; }

private:
    struct ConnectOutcome;
    // On the link's thread.
    void ExchangeConnection(const RobotAddress& address, ConnectOutcome& outcome);
    ConnectResult JudgeConnection(const ConnectOutcome& outcome);

    void FinishTick(const PollReplies& replies, std::chrono::steady_clock::time_point started);
    // Each step hands over its replies, then what it showed; true when it worked (an empty
    // reply is not a failure).
    bool ShowPicture(const PollReplies& replies, TickTraffic& traffic);
    bool ShowColorMaps(const PollReplies& replies);
    bool ShowEventRecords(const PollReplies& replies, TickTraffic& traffic);
    void ShowRecord(const std::uint8_t* record, TickTraffic& traffic);
    bool ShowDictionary(const PollReplies& replies);
    void QueueSound(const PollReplies& replies);
    void HandOverReplies(const PollReplies& replies, std::size_t first, std::size_t end);
    [[nodiscard]] std::string VoiceNameFile() const;

    template <typename Tell>
    void Notify(const Tell& tell);
    [[nodiscard]] bool KeepReplies() const;
    [[nodiscard]] bool OnOwnerThread() { return m_worker.HandBacks().OnOwnerThread(); }

    RobotLink m_link;
    SessionRecording m_recording;
    ConnectionOptions m_options;
    std::function<std::string()> m_voiceNameFile;
    VoiceNames m_voiceNames;  // of the robot connected last
    std::array<std::int32_t, kMoodCount> m_moods{};
    std::string m_stickCode;
    std::string m_softwareVersion;
    std::int32_t m_lastSequence = -1;
    ConnectFailure m_connectFailure = ConnectFailure::None;
    HelloReply m_judgedHello{};  // the hello reply the last failed check judged
    bool m_connecting = false;   // the link's thread is opening the link
    int m_ticksRunning = 0;      // started, results not handed over yet
    TickStats m_stats;
    std::vector<SessionListener*> m_listeners;
    LinkWorker m_worker;  // last: its thread goes first
};
