// Guards the unattended Korvalis: it connects without its dialog, polls as told, quits on time
// or on SIGINT/SIGTERM and reports what it did; a robot it cannot reach ends it with 1, a
// wrong command line with 2; no message box ever waits for a user.
#include <gtest/gtest.h>

#include <signal.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <chrono>
#include <thread>

#include "KorvaBuildInfo.h"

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

// Nobody is there to press OK: the message goes to standard error and the run ends with 1
// at once, not when --quit-after runs out.
TEST(KorvalisUnattended, UnreachableRobotPrintsItsMessageAndExitsWithOne) {
    const std::string nobody = DottedText(UniqueLoopbackAddress());
    const KorvalisRun run = RunKorvalis(
        {"--address", QString::fromStdString(nobody), "--connect", "--quit-after", "20", "--stats"},
        30000);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_LT(run.seconds, 15.0);
    EXPECT_TRUE(run.err.contains("AIBO Korvalis!: AIBO not found\n")) << run.err.toStdString();
    const auto stats = ReadStats(run.out);
    ASSERT_TRUE(stats.has_value()) << run.out.toStdString();
    EXPECT_EQ(stats->ticks, 0);
    EXPECT_EQ(stats->messages, 1);
}

// Without a sound device the run says so on standard error and goes on, silent.
TEST(KorvalisUnattended, NoAudioDeviceIsReportedAndTheRunGoesOn) {
    RunningSim sim = StartSimOnUniqueAddress();
    ASSERT_TRUE(sim.Started());
    const KorvalisRun run = RunKorvalis(
        {"--address", AddressOf(sim), "--connect", "--audio", "--quit-after", "1.5", "--stats"},
        30000, {"SDL_AUDIODRIVER=no-such-driver"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.err.contains(
        "AIBO Korvalis!: No audio device found\nAIBO Korvalis!: AIBO audio disabled\n"))
        << run.err.toStdString();
    const auto stats = ReadStats(run.out);
    ASSERT_TRUE(stats.has_value()) << run.out.toStdString();
    EXPECT_GT(stats->ticks, 0);
    EXPECT_EQ(stats->messages, 1);
    EXPECT_FALSE(Contains(sim->Received(), Command::AudioStart));
}

TEST(KorvalisCommandLine, AWrongArgumentPrintsWhatIsWrongAndTheUsageAndExitsWithTwo) {
    const QStringList cases[] = {
        {"--address", "foo"},
        {"--address", "127.0.0"},
        {"--quit-after", "abc"},
        {"--poll", "5"},
        {"--fast"},
        {"--address"},
    };
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const KorvalisRun run = RunKorvalis(arguments, 30000);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.startsWith("Korvalis: " + arguments.first())) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("Usage: Korvalis")) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
}

TEST(KorvalisCommandLine, HelpAndVersionPrintAndExitWithoutAWindow) {
    const KorvalisRun help = RunKorvalis({"--help"}, 30000, {"QT_QPA_PLATFORM=no-such-platform"});
    ASSERT_TRUE(help.finished);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith("Usage: Korvalis")) << help.out.toStdString();

    const KorvalisRun version =
        RunKorvalis({"--version"}, 30000, {"QT_QPA_PLATFORM=no-such-platform"});
    ASSERT_TRUE(version.finished);
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, QStringLiteral("Korvalis %1\n").arg(korva::kVersion));
}

// A stop signal ends a connected run cleanly: link closed, figures printed, exit 0.
TEST(KorvalisUnattended, SigintAndSigtermEndARunWithItsFigures) {
    for (const int signalNumber : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signalNumber);
        RunningSim sim = StartSimOnUniqueAddress();
        ASSERT_TRUE(sim.Started());
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("disk"));
        environment.insert(QStringLiteral("SDL_DISKAUDIOFILE"), QStringLiteral("/dev/null"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(KORVA_BUILD_DIR "/monitor/Korvalis"),
                      {"--address", AddressOf(sim), "--connect", "--audio", "--stats"});
        ASSERT_TRUE(process.waitForStarted(10000));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!Contains(sim->Received(), Command::SemData) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_TRUE(Contains(sim->Received(), Command::SemData));
        const auto signalled = std::chrono::steady_clock::now();
        ::kill(static_cast<pid_t>(process.processId()), signalNumber);
        ASSERT_TRUE(process.waitForFinished(15000));
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
        EXPECT_LT(seconds, 8.0);  // at most 1 s of sound, plus a busy machine's slack
        const auto stats = ReadStats(QString::fromLocal8Bit(process.readAllStandardOutput()));
        ASSERT_TRUE(stats.has_value());
        EXPECT_GT(stats->ticks, 0);
        EXPECT_EQ(stats->messages, 0);
    }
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
