// Guards the simulator's replay of a session recording: the replies a client saw, recorded
// through the link's observer, come back byte for byte in the same order; pacing holds replies
// until their time, and a finished replay starts over or, when told to play once, stays quiet.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "link/Protocol.h"
#include "link/RobotLink.h"
#include "record/SessionRecorder.h"
#include "robotsim/ReplaySource.h"
#include "robotsim/RobotSim.h"
#include "tests/support/TestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

std::string TempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() /
            (name + "-" + std::to_string(::getpid()) + ".mcap"))
        .string();
}

std::uint64_t NowNs() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count());
}

// What a session recording sees, and what the test remembers of it.
class RecordingObserver : public ReplyObserver {
public:
    explicit RecordingObserver(SessionRecorder& recorder) : m_recorder(recorder) {}
    void OnReply(std::uint8_t command, const std::uint8_t* bytes, int size) override {
        m_seen.emplace_back(command, Bytes(bytes, bytes + size));
        m_recorder.RecordReply(command, bytes, static_cast<std::size_t>(size), NowNs());
    }
    std::vector<std::pair<std::uint8_t, Bytes>> m_seen;

private:
    SessionRecorder& m_recorder;
};

// One tick's requests, in the monitor's order.
void RunTicks(RobotLink& link, int ticks) {
    Bytes buffer(kJpegMaxBytes);
    for (int i = 0; i < ticks; ++i) {
        (void)link.GetJpeg(buffer.data());
        (void)link.GetColorMaps(buffer.data());
        (void)link.RequestRecords(Command::SemData, buffer.data(), kSemDataRecordBytes,
                                  kSemDataMaxRecords);
        (void)link.Request(Command::VoiceDict, buffer.data(), kVoiceDictBytes, kVoiceDictBytes);
    }
}

std::shared_ptr<ReplaySource> LoadReplay(const std::string& path, double speed, bool once) {
    auto replay = std::make_shared<ReplaySource>();
    EXPECT_TRUE(replay->Load(path, {speed, once}));
    return replay;
}

TEST(RobotSimReplay, ServesARecordedSessionByteForByteInOrder) {
    const std::string path = TempPath("replay-session");
    SessionRecorder recorder;
    ASSERT_TRUE(recorder.Open(path, "127.0.0.1"));
    RecordingObserver observer(recorder);
    {
        RunningSim live = StartSimOnUniqueAddress();
        ASSERT_TRUE(live.Started());
        RobotLink link;
        link.SetReplyObserver(&observer);
        ASSERT_TRUE(link.Open(live.address.data()));
        RunTicks(link, 5);
    }
    ASSERT_TRUE(recorder.Close());
    const auto recorded = observer.m_seen;
    ASSERT_EQ(recorded.size(), 1u + 5 * 4) << "the hello, then four replies a tick";

    SimOptions options;
    options.replay = LoadReplay(path, 0, true);  // as fast as asked
    RunningSim replayed = StartSimOnUniqueAddress(options);
    ASSERT_TRUE(replayed.Started());
    SessionRecorder second;
    ASSERT_TRUE(second.Open(TempPath("replay-second"), "127.0.0.1"));
    RecordingObserver again(second);
    RobotLink link;
    link.SetReplyObserver(&again);
    ASSERT_TRUE(link.Open(replayed.address.data()));
    RunTicks(link, 5);
    EXPECT_EQ(again.m_seen, recorded);

    // Played once: every command answers "nothing yet" from now on.
    Bytes buffer(kJpegMaxBytes);
    EXPECT_EQ(link.Request(Command::Jpeg, buffer.data(), kJpegMinBytes, kJpegMaxBytes), 0);
    EXPECT_EQ(link.Request(Command::AudioChunks, buffer.data(), kAudioChunkBytes,
                           kAudioChunkBytes * kAudioMaxChunks),
              0)
        << "a command the session never asked for";
    (void)second.Close();
    std::remove(TempPath("replay-second").c_str());
    std::remove(path.c_str());
}

// A recording of two dictionary replies, a second apart.
std::string TwoRepliesASecondApart() {
    const std::string path = TempPath("replay-paced");
    SessionRecorder recorder;
    EXPECT_TRUE(recorder.Open(path, "127.0.0.1"));
    const std::uint64_t t0 = 1'700'000'000'000'000'000ull;
    for (std::uint8_t i = 0; i < 2; ++i) {
        Bytes reply = {kVoiceDictBytes, 0, 0, 0};
        reply.resize(4 + kVoiceDictBytes, static_cast<std::uint8_t>(i + 1));
        recorder.RecordReply(Command::VoiceDict, reply.data(), reply.size(),
                             t0 + i * 1'000'000'000ull);
    }
    EXPECT_TRUE(recorder.Close());
    return path;
}

TEST(RobotSimReplay, HoldsEachReplyUntilItsTimeAndStartsOverAfterTheLast) {
    const std::string path = TwoRepliesASecondApart();
    auto replay = LoadReplay(path, 1.0, false);
    const Clock::time_point start = Clock::now();
    replay->Restart(start);
    using std::chrono::milliseconds;

    const Bytes nothingYet(kLengthWordBytes, 0);
    auto first = replay->Next(Command::VoiceDict, start);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->at(4), 1);
    EXPECT_EQ(replay->Next(Command::VoiceDict, start + milliseconds(500)), nothingYet);
    EXPECT_EQ(replay->Next(Command::VoiceDict, start + milliseconds(1000))->at(4), 2);
    // The next round begins after the last reply plus a short gap.
    EXPECT_EQ(replay->Next(Command::VoiceDict, start + milliseconds(1050)), nothingYet);
    EXPECT_EQ(replay->Next(Command::VoiceDict, start + milliseconds(1100))->at(4), 1);
    EXPECT_EQ(replay->Next(Command::VoiceDict, start + milliseconds(2099)), nothingYet);
    EXPECT_EQ(replay->Next(Command::VoiceDict, start + milliseconds(2100))->at(4), 2);

    EXPECT_EQ(replay->Count(Command::VoiceDict), 2u);
    EXPECT_FALSE(replay->Next(Command::Jpeg, start)) << "nothing recorded for the command";
    std::remove(path.c_str());
}

TEST(RobotSimReplay, SpeedScalesThePacing) {
    const std::string path = TwoRepliesASecondApart();
    auto replay = LoadReplay(path, 4.0, false);
    const Clock::time_point start = Clock::now();
    replay->Restart(start);
    (void)replay->Next(Command::VoiceDict, start);
    EXPECT_EQ(replay->Next(Command::VoiceDict, start + std::chrono::milliseconds(249))->size(),
              static_cast<std::size_t>(kLengthWordBytes));
    EXPECT_EQ(replay->Next(Command::VoiceDict, start + std::chrono::milliseconds(250))->at(4), 2);
    std::remove(path.c_str());
}

TEST(RobotSimReplay, AFileWithoutRepliesIsRefused) {
    const std::string path = TempPath("replay-empty");
    SessionRecorder recorder;
    ASSERT_TRUE(recorder.Open(path, "127.0.0.1"));
    recorder.RecordLogLine("only a line", LogLevel::Info, {}, 1);
    ASSERT_TRUE(recorder.Close());
    ReplaySource replay;
    EXPECT_FALSE(replay.Load(path, {}));
    EXPECT_FALSE(replay.Load("/nonexistent-folder/none.mcap", {}));
    std::remove(path.c_str());
}

}  // namespace
