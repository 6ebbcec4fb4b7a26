/*
 * Runs the robot exchanges as jobs on the worker's thread and turns what they bring into session
 * state and listener calls on the owner's thread. A job writes its findings into an object shared
 * with its own hand-back, and the hand-back alone changes the members that describe the robot.
 * User requests and Connect go through PostExchange, while StartTick posts its job directly and
 * FinishTick works through the steps in the order they were fetched. Every listener call passes
 * through Notify, which lets listeners leave during a call.
 */
#include "monitor/core/MonitorSession.h"

#include <algorithm>
#include <cassert>
#include <thread>
#include <utility>

#include "audio/AudioChunks.h"
#include "audio/RobotAudio.h"
#include "base/LittleEndian.h"
#include "link/Protocol.h"
#include "monitor/core/PollExchanges.h"
#include "monitor/core/SemData.h"
#include "monitor/core/SequenceCheck.h"
#include "monitor/core/SoftwareCheck.h"
#include "monitor/core/VoiceLines.h"
#include "picture/FetchPicture.h"

namespace {

// The robot answers the second hello a moment after the request.
constexpr auto kSecondHelloPause = std::chrono::milliseconds(10);

}  // namespace

// What a connection attempt found, filled on the link's thread and read by JudgeConnection after
// the hand-back. It carries failures and hello replies without a judgement, so that the session's
// own members are written on the owner's thread only.
struct MonitorSession::ConnectOutcome {
    bool opened = false;
    LinkFailure openFailure = LinkFailure::None;
    HelloReply firstHello{};
    bool secondHelloReceived = false;
    LinkFailure secondHelloFailure = LinkFailure::None;
    HelloReply secondHello{};
    std::vector<CapturedReply> replies;  // for the recording
};

// The recording is entered first, so it hears each notification before the listeners added later.
MonitorSession::MonitorSession(HandOff::Wake wake) : m_worker(std::move(wake)) {
    m_listeners.push_back(&m_recording);
}

MonitorSession::~MonitorSession() {
    // The order matters: the interrupt makes a running exchange fail early, so that stopping the
    // worker need not wait for it, and the link is closed only when no job can be using it.
    Interrupt();
    m_worker.Stop();
    m_link.Close();
}

void MonitorSession::AddListener(SessionListener* listener) {
    assert(OnOwnerThread());
    m_listeners.push_back(listener);
}

void MonitorSession::RemoveListener(SessionListener* listener) {
    assert(OnOwnerThread());
    // Every entry of this listener goes, and one that was never added changes nothing.
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener),
                      m_listeners.end());
}

bool MonitorSession::KeepReplies() const {
    return std::any_of(m_listeners.begin(), m_listeners.end(),
                       [](const SessionListener* listener) { return listener->WantsReplies(); });
}

// A listener may remove itself (or another) while being told: the removed hear no more. Every
// listener is told the same time, so what they stamp with it agrees.
template <typename Tell>
void MonitorSession::Notify(const Tell& tell) {
    assert(OnOwnerThread());
    const std::uint64_t now = WallClockNs();
    // With a single listener no copy is needed: the list is not read again after the call, so the
    // listener may remove itself or add others.
    if (m_listeners.size() == 1) {
        m_listeners.front()->m_toldAtNs = now;
        tell(*m_listeners.front());
        return;
    }
    // The copy keeps the loop valid while listeners come and go. A removed one is no longer found
    // in the real list and is skipped without being touched; one added meanwhile first hears the
    // next notification.
    const std::vector<SessionListener*> listeners = m_listeners;
    for (SessionListener* listener : listeners) {
        if (std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end()) {
            listener->m_toldAtNs = now;
            tell(*listener);
        }
    }
}

void MonitorSession::SetVoiceNameFileLookup(std::function<std::string()> lookup) {
    m_voiceNameFile = std::move(lookup);
}

std::string MonitorSession::VoiceNameFile() const {
    return m_voiceNameFile ? m_voiceNameFile() : std::string();
}

std::string MonitorSession::AddressText() const {
    return IsOpen() ? FormatDottedAddress(m_options.address) : "not connected";
}

std::string MonitorSession::ConnectFailureReason() const {
    return ConnectFailureText(m_connectFailure, m_judgedHello);
}

void MonitorSession::PostExchange(std::function<void(RobotLink&)> work,
                                  std::function<void()> then) {
    assert(OnOwnerThread());
    auto replies = std::make_shared<std::vector<CapturedReply>>();
    // Settled here because the listener list belongs to the owner's thread; the job gets only the
    // answer, which holds however long it waits in the queue.
    const bool keep = KeepReplies();
    m_worker.Post(
        [this, keep, replies, work = std::move(work)] {
            ReplyCapture capture(m_link, keep);
            work(m_link);
            *replies = capture.Take();
        },
        [this, replies, then = std::move(then)] {
            if (!replies->empty()) {
                Notify([&](SessionListener& l) {
                    l.RepliesReceived(replies->data(), replies->size());
                });
            }
            if (then) {
                then();
            }
        });
}

void MonitorSession::Connect(std::function<void(const ConnectResult&)> then) {
    assert(OnOwnerThread());
    auto outcome = std::make_shared<ConnectOutcome>();
    // Set before the post and cleared in the hand-back, so Interrupt has no effect while the
    // connection waits in the queue either, not just while it runs.
    m_connecting = true;
    // The address is copied into the job, so the options may change while it waits or runs.
    PostExchange([this, outcome, address = m_options.address](
                     RobotLink&) { ExchangeConnection(address, *outcome); },
                 [this, outcome, then = std::move(then)] {
                     // Cleared before the callback runs, which may therefore interrupt or connect
                     // again.
                     m_connecting = false;
                     const ConnectResult result = JudgeConnection(*outcome);
                     if (then) {
                         then(result);
                     }
                 });
}

void MonitorSession::ExchangeConnection(const RobotAddress& address, ConnectOutcome& outcome) {
    outcome.opened = m_link.Open(address.data());
    if (!outcome.opened) {
        // Both are read at once, while they still belong to this open; JudgeConnection keeps the
        // hello for the failure text.
        outcome.openFailure = m_link.LastFailure();
        outcome.firstHello = m_link.LastHello();
        return;
    }
    const std::uint8_t hello = Command::Hello;
    if (!m_link.Send(&hello, 1)) {
        outcome.secondHelloFailure = m_link.LastFailure();
    } else {
        std::this_thread::sleep_for(kSecondHelloPause);
        // Read into a local first, so that a reply that breaks off leaves outcome.secondHello
        // zeroed.
        HelloReply reply{};
        if (m_link.ReceiveExact(&reply, kHelloReplyBytes)) {
            outcome.secondHelloReceived = true;
            outcome.secondHello = reply;
        } else {
            outcome.secondHelloFailure = m_link.LastFailure();
        }
    }
    // The rest of the program never sees a link that failed the check.
    if (!outcome.secondHelloReceived ||
        JudgeRobotSoftware(outcome.secondHello) != SoftwareVerdict::Accepted) {
        m_link.Close();
    }
}

// Runs in Connect's hand-back, on the owner's thread, and takes the cases in the order the
// exchange could fail: open, second hello, software. Each failure returns early, so the stick
// code, software version and voice names stay those of the robot accepted before.
ConnectResult MonitorSession::JudgeConnection(const ConnectOutcome& outcome) {
    ConnectResult result;
    result.opened = outcome.opened;
    if (!outcome.opened) {
        m_connectFailure = ConnectFailureOfOpen(outcome.openFailure);
        m_judgedHello = outcome.firstHello;
        return result;
    }
    if (!outcome.secondHelloReceived) {
        m_connectFailure = ConnectFailureOfSecondHello(outcome.secondHelloFailure);
        return result;
    }
    const HelloReply& reply = outcome.secondHello;
    m_judgedHello = reply;
    const SoftwareVerdict verdict = JudgeRobotSoftware(reply);
    if (verdict != SoftwareVerdict::Accepted) {
        m_connectFailure = ConnectFailureOfVerdict(verdict);
        // Set only for a refused robot: a result that is opened but not accepted and has no
        // refusal means that the second hello failed.
        result.refusal = SoftwareVerdictMessage(verdict);
        return result;
    }
    // The leading colons pick the free function, which the member function of the same name would
    // otherwise hide.
    m_stickCode = ::StickCode(reply.stickType, reply.language);
    // The minor number is padded to two digits: 2 and 5 give "2.05", 2 and 52 give "2.52".
    m_softwareVersion = std::to_string(reply.major) + '.' + (reply.minor < 10 ? "0" : "") +
                        std::to_string(reply.minor);
    // Needs the stick code set just above, which goes into the reading of the names.
    m_voiceNames = VoiceNames::Read(VoiceNameFile(), m_stickCode);
    m_connectFailure = ConnectFailure::None;
    result.accepted = true;
    return result;
}

void MonitorSession::CloseLink() {
    assert(OnOwnerThread() && Idle());
    m_link.Close();
}

void MonitorSession::Interrupt() {
    if (!m_connecting) {
        m_link.Interrupt();
    }
}

void MonitorSession::SendDevCtrl(std::uint8_t item, std::uint8_t value,
                                 std::function<void(bool sent)> then) {
    const std::array<std::uint8_t, 3> bytes = {Command::DevCtrl, item, value};
    // Shared because the link's thread writes it and the hand-back reads it after this function
    // has returned. True means the bytes were sent; no answer from the robot is awaited.
    auto sent = std::make_shared<bool>(false);
    PostExchange([bytes, sent](RobotLink& link) { *sent = link.Send(bytes.data(), 3); },
                 [sent, then = std::move(then)] {
                     if (then) {
                         then(*sent);
                     }
                 });
}

void MonitorSession::SendSoundStart() {
    // The device is looked at when the call is made, not when the job's turn comes.
    if (!RobotAudio::IsOpen()) {
        return;
    }
    PostExchange([](RobotLink& link) { static_cast<void>(link.Send(&Command::AudioStart, 1)); });
}

void MonitorSession::PublishMoods() {
    const std::vector<std::string> lines = MoodLines(m_moods);
    Notify([&](SessionListener& l) { l.MoodsShown(lines); });
}

void MonitorSession::PublishConnection() {
    // Read once, so that every listener and the lines below go by the same answer.
    const bool open = IsOpen();
    Notify([&](SessionListener& l) { l.ConnectionChanged(open); });
    if (!open) {
        Announce("disconnected");
        return;
    }
    // The stick code and the title come from JudgeConnection, so this must run after a connection
    // was judged to describe the robot now connected.
    const std::string lines[] = {"Connected to '" + AddressText() + "'",
                                 " memory stick ERF-" + m_stickCode, m_voiceNames.Title()};
    for (const std::string& line : lines) {
        Announce(line);
    }
}

void MonitorSession::Announce(const std::string& line) {
    // The null record marks a line that no event record stands behind; the last argument is true
    // for the lost-records line of ShowRecord.
    Notify([&](SessionListener& l) { l.LineAdded(line, nullptr, false); });
}

bool MonitorSession::StartRecording(const std::string& path, const std::string& robotAddress,
                                    bool replace) {
    return m_recording.Start(path, robotAddress, replace);
}

void MonitorSession::StartTick() {
    assert(OnOwnerThread());
    // A count and not a flag, since another tick may be posted before this one is handed back.
    ++m_ticksRunning;
    // Taken at the post, so the tick's time includes its wait in the queue and the wait for the
    // hand-back, not just the exchanges.
    const auto started = std::chrono::steady_clock::now();
    PollRequest request;
    request.picture = m_options.picture;
    request.sound = RobotAudio::IsOpen();
    request.keepReplies = KeepReplies();
    auto replies = std::make_shared<PollReplies>();
    // Not sent through PostExchange, which would hand over all replies in one go before any
    // result. ExchangePoll makes its own capture and marks where each step's replies end.
    m_worker.Post(
        [this, request, replies] {
            ExchangePoll(
                m_link,
                [this, kind = request.picture](FrameBuffer& frame) {
                    return FetchPicture(m_link, kind, frame) == PictureFetch::Picture;
                },
                request, *replies);
        },
        [this, replies, started] { FinishTick(*replies, started); });
}

void MonitorSession::FinishTick(const PollReplies& replies,
                                std::chrono::steady_clock::time_point started) {
    TickTraffic traffic;
    // A braced list is evaluated from left to right, so the listeners hear the steps in the order
    // they were fetched. Putting the calls into function arguments would lose that guarantee.
    const bool results[] = {ShowPicture(replies, traffic), ShowColorMaps(replies),
                            ShowEventRecords(replies, traffic), ShowDictionary(replies)};
    // Sound has no entry in the results: a tick without chunks is no failed step.
    QueueSound(replies);

    // If only the dictionary failed, failedSteps grows by 1 and the tick still counts as a good
    // reply; if all four failed, it grows by 4 and everyStepFailed is set.
    for (const bool worked : results) {
        m_stats.failedSteps += worked ? 0 : 1;
    }
    ++m_stats.ticks;
    m_stats.lastTickMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count();
    m_stats.longestTickMs = std::max(m_stats.longestTickMs, m_stats.lastTickMs);

    TickReport report;
    report.traffic = traffic;
    report.traffic.bytes = replies.bytesReceived;
    report.everyStepFailed =
        std::none_of(std::begin(results), std::end(results), [](bool worked) { return worked; });
    report.traffic.goodReply = !report.everyStepFailed;
    report.peerClosed = replies.peerClosed;
    report.lastFailure = replies.lastFailure;
    // Lowered before TickEnded goes out, so a listener that asks TickRunning there no longer
    // counts this tick.
    --m_ticksRunning;
    Notify([&](SessionListener& l) { l.TickEnded(report); });
}

void MonitorSession::HandOverReplies(const PollReplies& replies, std::size_t first,
                                     std::size_t end) {
    // The range is half open: with repliesAfter of 1, 2 and 4 for the first three steps, the
    // records step hands over replies 2 and 3. A step without replies tells the listeners nothing.
    if (first < end) {
        Notify([&](SessionListener& l) {
            l.RepliesReceived(replies.replies.data() + first, end - first);
        });
    }
}

bool MonitorSession::ShowPicture(const PollReplies& replies, TickTraffic& traffic) {
    // Handed over before the result is checked, so the replies of a failed step reach the
    // listeners too; the other steps do the same.
    HandOverReplies(replies, replies.RepliesBefore(PollStep::Picture),
                    replies.RepliesAfter(PollStep::Picture));
    if (!replies.pictureFetched) {
        return false;
    }
    Notify([&](SessionListener& l) { l.PictureShown(replies.picture); });
    ++traffic.pictures;
    return true;
}

bool MonitorSession::ShowColorMaps(const PollReplies& replies) {
    HandOverReplies(replies, replies.RepliesBefore(PollStep::Maps),
                    replies.RepliesAfter(PollStep::Maps));
    if (!replies.mapsFetched) {
        return false;
    }
    Notify([&](SessionListener& l) { l.MapsShown(replies.maps); });
    return true;
}

bool MonitorSession::ShowEventRecords(const PollReplies& replies, TickTraffic& traffic) {
    HandOverReplies(replies, replies.RepliesBefore(PollStep::Records),
                    replies.RepliesAfter(PollStep::Records));
    const int count = replies.recordCount;
    // Only a negative count is a failure; with 0 the loop is skipped and the step has worked.
    if (count < 0) {
        return false;
    }
    traffic.records += count;
    for (int i = 0; i < count; ++i) {
        ShowRecord(replies.records.data() + i * kSemDataRecordBytes, traffic);
    }
    return true;
}

// A record is a 4-byte little-endian sequence number followed by the 40-byte body. The
// lost-records line goes out first because the gap lies before this record. The mood, voice and
// radar checks are independent, so one record may lead to several calls.
void MonitorSession::ShowRecord(const std::uint8_t* record, TickTraffic& traffic) {
    const auto sequence = static_cast<std::int32_t>(ReadLe32(record));
    traffic.lostRecords += ForwardGap(m_lastSequence, sequence);
    if (const auto lost = LostRecordsLine(m_lastSequence, sequence)) {
        Notify([&](SessionListener& l) { l.LineAdded(*lost, nullptr, true); });
    }
    const std::uint8_t* body = record + 4;
    const std::string line = FormatSemData(body);
    // Passes the whole record, sequence number included. It points into this tick's replies, so a
    // listener that needs it later must copy the bytes.
    Notify([&](SessionListener& l) { l.LineAdded(line, record, false); });
    if (StoreMood(m_moods, body)) {
        PublishMoods();
    }
    if (const auto voice = VoiceCommandLine(body, m_voiceNames)) {
        Notify([&](SessionListener& l) { l.VoiceCommandAdded(*voice); });
    }
    if (const auto change = RadarUpdateFor(body)) {
        Notify([&](SessionListener& l) { l.RadarChanged(*change); });
    }
}

bool MonitorSession::ShowDictionary(const PollReplies& replies) {
    HandOverReplies(replies, replies.RepliesBefore(PollStep::Dictionary),
                    replies.RepliesAfter(PollStep::Dictionary));
    // Only a dictionary of full length is shown. A shorter one, or 0 for nothing, shows no lines
    // but still counts as worked below.
    if (replies.dictionaryLength == kVoiceDictBytes) {
        const std::vector<std::string> lines =
            DictionaryLines(replies.dictionary.data(), m_voiceNames);
        Notify([&](SessionListener& l) { l.DictionaryShown(lines); });
    }
    return replies.dictionaryLength >= 0;
}

void MonitorSession::QueueSound(const PollReplies& replies) {
    HandOverReplies(replies, replies.RepliesBefore(PollStep::Sound),
                    replies.RepliesAfter(PollStep::Sound));
    for (int i = 0; i < replies.soundChunks; ++i) {
        // A refused chunk does not stop the later ones from being tried.
        static_cast<void>(RobotAudio::QueueChunk(replies.sound.data() + i * kAudioChunkBytes));
    }
    if (replies.soundChunks > 0) {
        Notify([&](SessionListener& l) {
            // Listeners get all chunks of the tick, including those the sound device refused.
            l.SoundReceived(replies.sound.data(), replies.soundChunks);
        });
    }
}
