// Guards the monitor's engine without a window: a tick's results reach every listener in the
// fixed order (replies, then what each step showed, then the report), the recording listening
// to the session writes its topics, and the picture format a tick uses is the one it was posted
// with, however the options change while it runs (also under ThreadSanitizer). A live viewer is
// queued exactly the messages, with the same times, that the recording of the same run holds,
// and one who subscribes while a tick runs gets that tick's picture, never an older one. Voice
// names are read once for each connection.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "link/Protocol.h"
#include "live/LiveViewers.h"
#include "monitor/core/LiveFeed.h"
#include "monitor/core/MonitorSession.h"
#include "monitor/core/VoiceLines.h"
#include "platform/IniReader.h"
#include "record/McapReader.h"
#include "tests/support/TestSupport.h"

namespace {

// Writes down every call as a word ("picture", "line:<text>" ...), in the order it came.
class CallLog : public SessionListener {
public:
    void RepliesReceived(const CapturedReply* replies, std::size_t count) override {
        for (std::size_t i = 0; i < count; ++i) {
            calls.push_back("reply:" + std::to_string(replies[i].command));
        }
    }
    void PictureShown(const FrameBuffer& /*frame*/) override { calls.emplace_back("picture"); }
    void MapsShown(const ColorDetectMap& /*map*/) override { calls.emplace_back("maps"); }
    void LineAdded(const std::string& line, const std::uint8_t* record, bool lost) override {
        calls.push_back((lost ? "lost:" : record != nullptr ? "event:" : "line:") + line);
    }
    void MoodsShown(const std::vector<std::string>& /*lines*/) override {
        calls.emplace_back("moods");
    }
    void VoiceCommandAdded(const std::string& line) override { calls.push_back("voice:" + line); }
    void DictionaryShown(const std::vector<std::string>& /*lines*/) override {
        calls.emplace_back("dictionary");
    }
    void RadarChanged(const RadarUpdate& change) override {
        calls.push_back("radar:" + std::to_string(change.slot));
    }
    void ConnectionChanged(bool open) override { calls.push_back(open ? "open" : "closed"); }
    void TickEnded(const TickReport& /*report*/) override { calls.emplace_back("tick"); }

    std::vector<std::string> calls;
};

// The kinds of calls, without what they carried ("event:Pat ..." -> "event").
std::vector<std::string> Kinds(const std::vector<std::string>& calls) {
    std::vector<std::string> kinds;
    for (const std::string& call : calls) {
        kinds.push_back(call.substr(0, call.find(':')));
    }
    return kinds;
}

class MonitorSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_sim = StartSimOnUniqueAddress();
        ASSERT_TRUE(m_sim.Started());
        m_session.Options().address = m_sim.address;
        ConnectResult result;
        m_session.Connect([&result](const ConnectResult& judged) { result = judged; });
        m_session.WaitIdle();  // runs the hand-back here
        ASSERT_TRUE(result.accepted) << m_session.ConnectFailureReason();
        ASSERT_TRUE(m_session.IsOpen());
    }

    void QueueRecords() {
        std::vector<std::uint8_t> payload;
        for (const auto& record : {MakeSemRecord(5, 0x00020A01, 0, 4),             // joy: a mood
                                   MakeSemRecord(7, 0x00010301, 0x00010005),       // voice command
                                   MakeSemRecord(8, 0x00020101, 0, 0, 0, 0xF)}) {  // radar
            payload.insert(payload.end(), record.begin(), record.end());
        }
        m_sim->QueuePayload(Command::SemData, payload);
    }

    void Tick() {
        m_session.StartTick();
        m_session.WaitIdle();
    }

    RunningSim m_sim;
    MonitorSession m_session;
};

TEST_F(MonitorSessionTest, TwoListenersHearATicksResultsInTheSameFixedOrder) {
    CallLog first;
    CallLog second;
    m_session.AddListener(&first);
    m_session.AddListener(&second);
    QueueRecords();
    Tick();

    EXPECT_EQ(first.calls, second.calls);
    const std::vector<std::string> expected = {
        "picture",    "maps",
        "event",      "moods",  // the joy record changes a mood level
        "lost",       "event",
        "voice",      "radar",  // sequence 6 never came; a voice comes from a side
        "event",      "radar",
        "dictionary", "tick"};
    EXPECT_EQ(Kinds(first.calls), expected);
    EXPECT_EQ(first.calls[4], "lost: { lost 1 SEMDATA records }");
    EXPECT_EQ(m_session.LastSequence(), 8);
    EXPECT_EQ(m_session.Stats().ticks, 1);
    EXPECT_EQ(m_session.Stats().failedSteps, 0);

    // A listener that went hears nothing more; the other goes on.
    m_session.RemoveListener(&first);
    const std::size_t heard = first.calls.size();
    Tick();
    EXPECT_EQ(first.calls.size(), heard);
    EXPECT_EQ(second.calls.back(), "tick");
    m_session.RemoveListener(&second);
}

TEST_F(MonitorSessionTest, WhileRecordingEachStepsRepliesComeBeforeWhatItShowed) {
    const std::string folder = MakeTempDir();
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/session.mcap";
    CallLog log;
    m_session.AddListener(&log);
    ASSERT_TRUE(m_session.StartRecording(path, "test"));
    m_session.Announce("connecting");
    QueueRecords();
    Tick();
    m_session.SendDevCtrl(1, 2, {});
    m_session.WaitIdle();
    ASSERT_TRUE(m_session.StopRecording());
    m_session.RemoveListener(&log);

    const std::vector<std::string> kinds = Kinds(log.calls);
    const auto at = [&kinds](const std::string& kind) {
        return static_cast<std::size_t>(std::find(kinds.begin(), kinds.end(), kind) -
                                        kinds.begin());
    };
    EXPECT_EQ(log.calls[1], "reply:" + std::to_string(Command::Yuv10));
    EXPECT_LT(at("reply"), at("picture"));
    EXPECT_EQ(log.calls[at("picture") + 1], "reply:" + std::to_string(Command::ColorMap));
    EXPECT_EQ(log.calls[at("maps") + 1], "reply:" + std::to_string(Command::SemData));
    EXPECT_EQ(kinds.back(), "tick") << "device control received nothing, so hands over nothing";

    McapReader reader;
    ASSERT_TRUE(reader.Open(path));
    std::set<std::string> topics;
    McapReader::Message message;
    while (reader.Next(message)) {
        topics.insert(reader.Channels().at(message.channelId).topic);
    }
    EXPECT_FALSE(reader.Damaged());
    for (const char* topic : {"/robot/reply/yuv10", "/camera/image", "/colormap/0", "/events/log",
                              "/events/record", "/moods", "/voice/commands", "/voice/dictionary"}) {
        EXPECT_EQ(topics.count(topic), 1u) << topic;
    }
    std::filesystem::remove_all(folder);
}

TEST_F(MonitorSessionTest, ATickFetchesThePictureKindItWasPostedWith) {
    const struct {
        PictureKind posted;
        PictureKind chosenMeanwhile;
        std::uint8_t command;
    } cases[] = {{PictureKind::Jpeg, PictureKind::Yuv10, Command::Jpeg},
                 {PictureKind::Yuv10, PictureKind::Jpeg, Command::Yuv10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.posted));
        m_sim->ClearReceived();
        m_session.Options().picture = c.posted;
        m_session.StartTick();
        // The window's thread changes its mind while the tick runs on the link's thread.
        m_session.Options().picture = c.chosenMeanwhile;
        m_session.WaitIdle();
        const std::vector<ReceivedCommand> received = m_sim->Received();
        ASSERT_FALSE(received.empty());
        EXPECT_EQ(received.front().command, c.command);
        EXPECT_EQ(m_session.Stats().failedSteps, 0);
    }
}

}  // namespace

namespace {

struct StampedMessage {
    std::uint64_t timeNs = 0;
    std::string payload;
    bool operator==(const StampedMessage&) const = default;
};
using MessagesByTopic = std::map<std::string, std::vector<StampedMessage>>;

// What a viewer was queued, by topic: its binary frames, by their subscription ids.
MessagesByTopic ViewerMessages(LiveViewers& viewers, ViewerId id,
                               const std::map<std::uint32_t, std::string>& topicBySubscription) {
    MessagesByTopic messages;
    LiveViewer& viewer = *viewers.Find(id);
    while (viewer.HasOutgoing()) {
        const OutgoingMessage& message = viewer.Front();
        if (message.binary) {
            std::uint32_t subscription = 0;
            std::uint64_t time = 0;
            std::memcpy(&subscription, message.header.data() + 1, sizeof subscription);
            std::memcpy(&time, message.header.data() + 5, sizeof time);
            messages[topicBySubscription.at(subscription)].push_back({time, *message.payload});
        }
        viewer.PopFront();
    }
    return messages;
}

MessagesByTopic RecordedMessages(const std::string& path) {
    MessagesByTopic messages;
    McapReader reader;
    EXPECT_TRUE(reader.Open(path));
    McapReader::Message message;
    while (reader.Next(message)) {
        messages[reader.Channels().at(message.channelId).topic].push_back(
            {message.logTimeNs, std::string(message.data.begin(), message.data.end())});
    }
    return messages;
}

}  // namespace

TEST_F(MonitorSessionTest, ALiveViewerIsQueuedWhatTheRecordingHoldsWithTheSameTimes) {
    const std::string folder = MakeTempDir();
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/session.mcap";
    LiveViewers viewers("Korvalis", "", SessionLiveChannels());
    const ViewerId watching = viewers.Add();
    const ViewerId idle = viewers.Add();
    std::string subscribe = R"({"op":"subscribe","subscriptions":[)";
    std::map<std::uint32_t, std::string> topicBySubscription;
    for (const LiveChannel& channel : viewers.Channels()) {
        const std::uint32_t subscription = channel.id + 100;
        topicBySubscription[subscription] = channel.topic;
        subscribe += (subscription == 101 ? "" : ",") + std::string(R"({"id":)") +
                     std::to_string(subscription) + R"(,"channelId":)" +
                     std::to_string(channel.id) + "}";
    }
    subscribe += "]}";
    ASSERT_EQ(viewers.HandleClientText(watching, subscribe), LiveViewers::Outcome::Keep);
    const std::size_t idleQueued = viewers.Find(idle)->QueuedMessages();
    int queuedCalls = 0;
    LiveFeed feed(viewers, [&queuedCalls] { ++queuedCalls; });

    m_session.AddListener(&feed);
    ASSERT_TRUE(m_session.StartRecording(path, "test"));
    m_session.PublishConnection();  // lines of the monitor's own, stamped when they were made
    QueueRecords();
    Tick();
    Tick();
    ASSERT_TRUE(m_session.StopRecording());
    m_session.RemoveListener(&feed);

    const MessagesByTopic recorded = RecordedMessages(path);
    const MessagesByTopic live = ViewerMessages(viewers, watching, topicBySubscription);
    for (const char* topic : {"/robot/reply/yuv10", "/camera/image", "/colormap/7", "/events/log",
                              "/events/record", "/moods", "/voice/commands"}) {
        EXPECT_EQ(live.count(topic), 1u) << topic;
    }
    EXPECT_EQ(live, recorded);
    EXPECT_GT(queuedCalls, 0);
    EXPECT_EQ(viewers.Find(idle)->QueuedMessages(), idleQueued) << "subscribed to nothing";
    std::filesystem::remove_all(folder);
}

namespace {

// Subscribes the viewer to the channel of topic, as subscription id.
void SubscribeTo(LiveViewers& viewers, ViewerId viewer, const std::string& topic,
                 std::uint32_t subscription) {
    for (const LiveChannel& channel : viewers.Channels()) {
        if (channel.topic == topic) {
            const std::string text = R"({"op":"subscribe","subscriptions":[{"id":)" +
                                     std::to_string(subscription) + R"(,"channelId":)" +
                                     std::to_string(channel.id) + "}]}";
            ASSERT_EQ(viewers.HandleClientText(viewer, text), LiveViewers::Outcome::Keep);
            return;
        }
    }
    FAIL() << "no channel " << topic;
}

}  // namespace

// An earlier viewer left a picture behind; the tick is posted while nobody watches, so it keeps
// no replies for the viewer who subscribes while it runs.
TEST_F(MonitorSessionTest, AViewerThatSubscribesDuringATickGetsThatTicksPicture) {
    const struct {
        PictureKind kind;
        const char* topic;
    } cases[] = {{PictureKind::Jpeg, "/camera/compressed"}, {PictureKind::Yuv10, "/camera/image"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.topic);
        LiveViewers viewers("Korvalis", "", SessionLiveChannels());
        LiveFeed feed(viewers, {});
        m_session.AddListener(&feed);
        m_session.Options().picture = c.kind;
        const ViewerId earlier = viewers.Add();
        SubscribeTo(viewers, earlier, c.topic, 1);
        Tick();
        const auto before = ViewerMessages(viewers, earlier, {{1, c.topic}});
        ASSERT_EQ(before.count(c.topic), 1u);
        viewers.Remove(earlier);

        const std::uint64_t posted = WallClockNs();
        m_session.StartTick();
        const ViewerId later = viewers.Add();
        SubscribeTo(viewers, later, c.topic, 2);
        m_session.WaitIdle();
        m_session.RemoveListener(&feed);

        const auto got = ViewerMessages(viewers, later, {{2, c.topic}});
        ASSERT_EQ(got.count(c.topic), 1u);
        ASSERT_EQ(got.at(c.topic).size(), 1u);
        const StampedMessage& picture = got.at(c.topic).front();
        EXPECT_GE(picture.timeNs, posted) << "an older picture's time";
        EXPECT_TRUE(picture.payload != before.at(c.topic).front().payload) << "the older picture";
    }
}

namespace {

// Collects the voice command and dictionary lines, and the connection's language line.
class VoiceLog : public SessionListener {
public:
    void LineAdded(const std::string& line, const std::uint8_t* record, bool lost) override {
        if (record == nullptr && !lost) {
            ownLines.push_back(line);
        }
    }
    void VoiceCommandAdded(const std::string& line) override { commands.push_back(line); }
    void DictionaryShown(const std::vector<std::string>& lines) override { dictionary = lines; }

    std::vector<std::string> ownLines;
    std::vector<std::string> commands;
    std::vector<std::string> dictionary;
};

// The name as one read of the file for each line gives it.
std::string NameIn(const std::string& path, const std::string& section, const std::string& key) {
    const std::string name = ReadIniString(path, section, key, "");
    return name.empty() ? "?? " + key + " ??" : name;
}

std::vector<std::uint8_t> DictionaryPayload(std::int32_t firstWord) {
    std::vector<std::uint8_t> record(kVoiceDictBytes, 0);
    record[0] = static_cast<std::uint8_t>(firstWord);
    return record;
}

}  // namespace

TEST_F(MonitorSessionTest, VoiceNamesAreReadOncePerConnection) {
    const std::string folder = MakeTempDir();
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/KORVADAT.INI";
    const auto write = [&path, this](const char* title, const char* name) {
        const std::string stick = m_session.StickCode();
        std::ofstream(path) << "[VCMD_" << stick << "]\nTITLE=" << title << "\n5=" << name
                            << "\n[VDIC_" << stick << "]\n3=" << name << '\n';
    };
    int lookups = 0;
    m_session.SetVoiceNameFileLookup([&path, &lookups] {
        ++lookups;
        return path;
    });
    const auto reconnect = [this] {
        m_session.CloseLink();
        m_session.Connect({});
        m_session.WaitIdle();
        ASSERT_TRUE(m_session.IsOpen());
        m_session.PublishConnection();
    };
    const auto tick = [this](std::int32_t sequence) {
        m_sim->QueuePayload(Command::SemData, MakeSemRecord(sequence, 0x00010301, 0x00010005));
        m_sim->QueuePayload(Command::VoiceDict, DictionaryPayload(3));
        Tick();
    };
    VoiceLog log;
    m_session.AddListener(&log);

    write("First", "sit");
    reconnect();
    tick(1);
    write("Second", "stand");  // the file changes between ticks: this connection keeps its names
    tick(2);
    std::filesystem::remove(path);
    tick(3);
    EXPECT_EQ(lookups, 1);
    EXPECT_EQ(log.ownLines.back(), "First");
    EXPECT_EQ(log.commands, (std::vector<std::string>{"VCmd#5 sit", "VCmd#5 sit", "VCmd#5 sit"}));
    EXPECT_EQ(log.dictionary.front(), "sit 3 (0)");

    write("Second", "stand");
    reconnect();  // a new connection reads the file again
    tick(4);
    EXPECT_EQ(lookups, 2);
    EXPECT_EQ(log.ownLines.back(), "Second");
    EXPECT_EQ(log.commands.back(), "VCmd#5 stand");
    EXPECT_EQ(log.dictionary.front(), "stand 3 (0)");
    m_session.RemoveListener(&log);
    std::filesystem::remove_all(folder);
}

// The simulator's own session named by the sample file: every line carries the name the file
// gives that command or word for the simulator's stick.
TEST(MonitorSessionVoiceNames, TheSimulatorsSessionIsNamedAsTheSampleFileSays) {
    SimOptions options;
    options.eventsPerReply = 40;  // one event in ten is a voice
    RunningSim sim = StartSimOnUniqueAddress(options);
    ASSERT_TRUE(sim.Started());
    const std::string sample = std::string(KORVA_SOURCE_DIR) + "/monitor/KORVADAT.INI";
    MonitorSession session;
    session.SetVoiceNameFileLookup([&sample] { return sample; });
    session.Options().address = sim.address;
    session.Connect({});
    session.WaitIdle();
    ASSERT_TRUE(session.IsOpen());
    VoiceLog log;
    session.AddListener(&log);
    session.PublishConnection();
    for (int tick = 0; tick < 5; ++tick) {
        session.StartTick();
        session.WaitIdle();
    }
    session.RemoveListener(&log);

    const std::string stick = session.StickCode();
    EXPECT_EQ(log.ownLines.back(), ReadIniString(sample, "VCMD_" + stick, "TITLE", ""));
    ASSERT_FALSE(log.commands.empty());
    for (const std::string& line : log.commands) {
        // "VCmd#<n> <name>", perhaps with " - SCOLD"
        const std::string number = line.substr(5, line.find(' ') - 5);
        std::string name = line.substr(line.find(' ') + 1);
        if (name.size() > 8 && name.ends_with(" - SCOLD")) {
            name.resize(name.size() - 8);
        }
        EXPECT_EQ(name, NameIn(sample, "VCMD_" + stick, number)) << line;
    }
    ASSERT_EQ(log.dictionary.size(), static_cast<std::size_t>(kVoiceDictEntries));
    for (const std::string& line : log.dictionary) {
        // "<name> <word id> (<time>)"
        const std::size_t time = line.rfind(" (");
        const std::size_t id = line.rfind(' ', time - 1);
        EXPECT_EQ(line.substr(0, id),
                  NameIn(sample, "VDIC_" + stick, line.substr(id + 1, time - id - 1)))
            << line;
    }
}
