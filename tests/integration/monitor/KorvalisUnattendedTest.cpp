// Guards the unattended Korvalis: it connects without its dialog, polls as told, quits on time
// and reports what it did, also when the robot cannot be reached.
#include <gtest/gtest.h>

#include <algorithm>

#include "link/Protocol.h"
#include "tests/integration/monitor/KorvalisProcess.h"
#include "tests/support/TestSupport.h"

namespace {

QString AddressOf(const RunningSim& sim) {
    return QString::fromStdString(DottedText(sim.address));
}

bool Contains(const std::vector<ReceivedCommand>& received, std::uint8_t command) {
    return std::any_of(received.begin(), received.end(),
                       [command](const ReceivedCommand& r) { return r.command == command; });
}

}  // namespace

TEST(KorvalisUnattended, ConnectsPollsAndQuitsWithItsFigures) {
    RunningSim sim = StartSimOnUniqueAddress();
    ASSERT_TRUE(sim.Started());
    const KorvalisRun run = RunKorvalis(
        {"--address", AddressOf(sim), "--connect", "--poll", "100", "--quit-after", "2", "--stats"},
        30000);
    ASSERT_TRUE(run.finished) << run.err.toStdString();
    EXPECT_EQ(run.exitCode, 0);
    const auto stats = ReadStats(run.out);
    ASSERT_TRUE(stats.has_value()) << run.out.toStdString();
    // 2 s at 100 ms: about 20 ticks; a loaded machine gets fewer, never none.
    EXPECT_GE(stats->ticks, 5);
    EXPECT_LE(stats->ticks, 21);
    EXPECT_EQ(stats->failedSteps, 0);
    EXPECT_EQ(stats->messages, 0);
    EXPECT_TRUE(Contains(sim->Received(), Command::SemData));
    EXPECT_EQ(sim->ConnectionsServed(), 1);
}

TEST(KorvalisUnattended, PictureFormatAndAudioOptionsReachTheRobot) {
    const struct {
        QStringList options;
        std::vector<std::uint8_t> asked;
        std::vector<std::uint8_t> notAsked;
    } cases[] = {
        {{}, {Command::Yuv10}, {Command::Jpeg, Command::AudioStart, Command::AudioChunks}},
        {{"--jpeg", "--audio"},
         {Command::Jpeg, Command::AudioStart, Command::AudioChunks},
         {Command::Yuv10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        RunningSim sim = StartSimOnUniqueAddress();
        ASSERT_TRUE(sim.Started());
        const KorvalisRun run = RunKorvalis(
            QStringList{"--address", AddressOf(sim), "--connect", "--quit-after", "1", "--stats"} +
                c.options,
            30000);
        ASSERT_TRUE(run.finished);
        const auto stats = ReadStats(run.out);
        ASSERT_TRUE(stats.has_value()) << run.out.toStdString();
        EXPECT_EQ(stats->messages, 0) << run.err.toStdString();
        const auto received = sim->Received();
        for (const std::uint8_t command : c.asked) {
            EXPECT_TRUE(Contains(received, command)) << int{command};
        }
        for (const std::uint8_t command : c.notAsked) {
            EXPECT_FALSE(Contains(received, command)) << int{command};
        }
    }
}

// The "AIBO not found" box waits for a user who is not there; --quit-after still ends the run.
TEST(KorvalisUnattended, UnreachableRobotCountsItsMessageAndStillQuitsOnTime) {
    const std::string nobody = DottedText(UniqueLoopbackAddress());
    const KorvalisRun run = RunKorvalis(
        {"--address", QString::fromStdString(nobody), "--connect", "--quit-after", "1", "--stats"},
        30000);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_LT(run.seconds, 15.0);
    const auto stats = ReadStats(run.out);
    ASSERT_TRUE(stats.has_value()) << run.out.toStdString();
    EXPECT_EQ(stats->ticks, 0);
    EXPECT_EQ(stats->messages, 1);
}

// A robot that streams bytes without pause once both hellos are answered: every tick fails
// quickly instead of discarding the stream for ever, and the run still quits on time.
TEST(KorvalisUnattended, FloodingRobotFailsTicksQuicklyAndTheRunQuitsOnTime) {
    SimOptions options;
    options.flood = true;
    RunningSim sim = StartSimOnUniqueAddress(options);
    ASSERT_TRUE(sim.Started());
    constexpr int kQuitAfter = 4;
    const KorvalisRun run =
        RunKorvalis({"--address", AddressOf(sim), "--connect", "--poll", "100", "--audio",
                     "--quit-after", QString::number(kQuitAfter), "--stats"},
                    60000);
    ASSERT_TRUE(run.finished) << "still running after 60 s: a tick never ended";
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Start-up, then ticks of at most a few time-outs each, then the quit.
    EXPECT_LT(run.seconds, kQuitAfter + 15.0);
    const auto stats = ReadStats(run.out);
    ASSERT_TRUE(stats.has_value()) << run.out.toStdString();
    EXPECT_GE(stats->ticks, 2);
    EXPECT_GT(stats->failedSteps, 0) << "a flood is no picture";
    EXPECT_EQ(stats->messages, 0);
}
