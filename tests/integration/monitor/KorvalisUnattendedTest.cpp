// Guards the unattended Korvalis: it connects without its dialog, polls as told, quits on time
// or on SIGINT/SIGTERM and reports what it did; a robot it cannot reach, or one that goes away
// while it runs without --reconnect, ends it with 1, a wrong command line with 2; no message box
// ever waits for a user.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "KorvaBuildInfo.h"

#include "link/Protocol.h"
#include "record/McapReader.h"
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

// --quit-after running out while the robot's hello is still awaited ends a run that reached
// no robot: that is a failed connection too.
TEST(KorvalisUnattended, QuitWhileTheHelloIsAwaitedStillExitsWithOne) {
    SimOptions options;
    options.faults[Command::Hello].delayMs = 5000;  // beyond the link's wait for a hello
    RunningSim sim = StartSimOnUniqueAddress(options);
    ASSERT_TRUE(sim.Started());
    const KorvalisRun run =
        RunKorvalis({"--address", AddressOf(sim), "--connect", "--quit-after", "0.5"}, 30000);
    ASSERT_TRUE(run.finished);
    EXPECT_TRUE(run.err.contains("AIBO Korvalis!: AIBO not found\n")) << run.err.toStdString();
    EXPECT_EQ(run.exitCode, 1);
}

// Without a sound device the run says so on standard error and goes on, silent; nothing but
// its own message reaches standard error (ALSA, finding no card, has much to say itself).
TEST(KorvalisUnattended, NoAudioDeviceIsReportedAndTheRunGoesOn) {
    for (const char* driver : {"no-such-driver", "alsa"}) {
        SCOPED_TRACE(driver);
        RunningSim sim = StartSimOnUniqueAddress();
        ASSERT_TRUE(sim.Started());
        // A desktop session has a runtime folder; without one Qt says so on standard error.
        const std::string runtime = MakeTempDir();
        const KorvalisRun run = RunKorvalis(
            {"--address", AddressOf(sim), "--connect", "--audio", "--quit-after", "1.5", "--stats"},
            30000,
            {QStringLiteral("SDL_AUDIODRIVER=") + driver,
             QStringLiteral("XDG_RUNTIME_DIR=") + QString::fromStdString(runtime)});
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 0);
        // Less the offscreen test platform's own remark, which a real display does not make.
        QString err = run.err;
        err.remove(QStringLiteral("This plugin does not support propagateSizeHints()\n"));
        EXPECT_EQ(err.toStdString(),
                  "AIBO Korvalis!: No audio device found\nAIBO Korvalis!: AIBO audio disabled\n");
        std::error_code ignored;
        std::filesystem::remove_all(runtime, ignored);
        const auto stats = ReadStats(run.out);
        ASSERT_TRUE(stats.has_value()) << run.out.toStdString();
        EXPECT_GT(stats->ticks, 0);
        EXPECT_EQ(stats->messages, 1);
        EXPECT_FALSE(Contains(sim->Received(), Command::AudioStart));
    }
}

// All three programs name what is wrong in one form, point at --help and exit with 2.
TEST(ProgramCommandLines, AWrongArgumentIsNamedThenHelpIsPointedAtAndTheExitIsTwo) {
    const struct {
        const char* program;  // in the build tree
        QStringList arguments;
        const char* problem;
    } cases[] = {
        {"monitor/Korvalis",
         {"--address", "foo"},
         "invalid argument 'foo' for '--address': not a dotted IPv4 address such as 10.0.1.100"},
        {"monitor/Korvalis",
         {"--poll", "5"},
         "invalid argument '5' for '--poll': not a whole number from 100 to 10000"},
        {"monitor/Korvalis", {"--fast"}, "unrecognized option '--fast'"},
        {"monitor/Korvalis", {"--address"}, "option '--address' requires an argument"},
        {"monitor/Korvalis",
         {"a.txt", "b.txt"},
         "unexpected argument 'b.txt': only one document can be opened"},
        {"monitor/Korvalis",
         {"--live-origin", "*", "--connect"},
         "--live-origin needs --live [ADDRESS:]PORT"},
        {"monitor/Korvalis", {"--overwrite"}, "--overwrite needs --record FILE"},
        {"camtool/Lumivor", {"--fast"}, "unrecognized option '--fast'"},
        {"camtool/Lumivor", {"--test-lan", "--seconds"}, "option '--seconds' requires an argument"},
        {"camtool/Lumivor",
         {"--test-lan", "--color", "purple"},
         "invalid argument 'purple' for '--color'; valid arguments are: 'none', 'border', "
         "'side'"},
        {"camtool/Lumivor", {"stray"}, "unexpected argument 'stray'"},
        {"robotsim/robotsim", {"--fast"}, "unrecognized option '--fast'"},
        {"robotsim/robotsim", {"--port"}, "option '--port' requires an argument"},
        {"robotsim/robotsim", {"--fault", "yuv:melt"}, "invalid argument 'yuv:melt' for '--fault'"},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromUtf8(c.program).section('/', 1);
        SCOPED_TRACE((name + ' ' + c.arguments.join(' ')).toStdString());
        const KorvalisRun run = RunBuiltProgram(QString::fromUtf8(c.program), c.arguments, 30000);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err.toStdString(),
                  QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n")
                      .arg(name, QString::fromUtf8(c.problem))
                      .toStdString());
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    }
}

// A document that cannot be opened ends the run with 1 and the system's reason.
TEST(KorvalisCommandLine, ADocumentThatCannotBeOpenedExitsWithOneAndSaysWhy) {
    const std::string folder = MakeTempDir();
    const struct {
        QString path;
        const char* reason;
    } cases[] = {
        {QString::fromStdString(folder) + "/missing.txt", "No such file or directory"},
        {QString::fromStdString(folder), "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const KorvalisRun run = RunKorvalis({c.path}, 30000);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err.toStdString(), QStringLiteral("Korvalis: cannot open '%1': %2\n")
                                             .arg(c.path, QString::fromUtf8(c.reason))
                                             .toStdString());
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

TEST(KorvalisCommandLine, HelpAndVersionPrintAndExitWithoutAWindow) {
    const KorvalisRun help = RunKorvalis({"--help"}, 30000, {"QT_QPA_PLATFORM=no-such-platform"});
    ASSERT_TRUE(help.finished);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith("Usage: Korvalis")) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains("  DOCUMENT ")) << "--help says what DOCUMENT is";

    const KorvalisRun version =
        RunKorvalis({"--version"}, 30000, {"QT_QPA_PLATFORM=no-such-platform"});
    ASSERT_TRUE(version.finished);
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.section('\n', 0, 0), QStringLiteral("Korvalis %1").arg(korva::kVersion));
    EXPECT_TRUE(version.out.contains("MIT licence")) << version.out.toStdString();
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

// An unattended run reconnects when --reconnect says so, never because the window's
// "Reconnect Automatically" was once checked; it leaves that choice in the profile as it was.
TEST(KorvalisUnattended, ReconnectingFollowsTheCommandLineNotTheProfile) {
    const struct {
        bool profileChecked;
        bool reconnectOption;
    } cases[] = {{true, false}, {false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reconnectOption ? "--reconnect, profile unchecked"
                                       : "no --reconnect, profile checked");
        const std::string config = MakeTempDir();
        const QString profile = QString::fromStdString(config) + "/Mirrendel/AIBO Korvalis!.conf";
        {
            QSettings settings(profile, QSettings::IniFormat);
            settings.setValue("Settings/ReconnectAutomatically", c.profileChecked ? "1" : "0");
        }
        RunningSim sim = StartSimOnUniqueAddress();
        ASSERT_TRUE(sim.Started());
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString(config));
        process.setProcessEnvironment(environment);
        QStringList arguments{"--address", AddressOf(sim), "--connect", "--poll", "100"};
        if (c.reconnectOption) {
            arguments << "--reconnect";
        }
        process.start(QStringLiteral(KORVA_BUILD_DIR "/monitor/Korvalis"), arguments);
        ASSERT_TRUE(process.waitForStarted(10000));
        const auto waitFor = [](const auto& done, std::chrono::seconds bound) {
            const auto deadline = std::chrono::steady_clock::now() + bound;
            while (!done() && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            return done();
        };
        ASSERT_TRUE(waitFor([&] { return Contains(sim->Received(), Command::SemData); },
                            std::chrono::seconds(20)));
        sim->DropClient();
        if (c.reconnectOption) {
            // The first attempt comes 2 s after the loss; the run goes on until it is ended.
            EXPECT_TRUE(
                waitFor([&] { return sim->ConnectionsServed() >= 2; }, std::chrono::seconds(20)));
            ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
            ASSERT_TRUE(process.waitForFinished(15000));
            EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        } else {
            // The loss ends the run by itself, without a second connection.
            ASSERT_TRUE(process.waitForFinished(15000));
            EXPECT_EQ(process.exitCode(), 1) << process.readAllStandardError().toStdString();
            EXPECT_EQ(sim->ConnectionsServed(), 1);
        }
        EXPECT_EQ(QSettings(profile, QSettings::IniFormat)
                      .value("Settings/ReconnectAutomatically")
                      .toString(),
                  c.profileChecked ? "1" : "0");
        std::error_code ignored;
        std::filesystem::remove_all(config, ignored);
    }
}

// A robot that streams bytes without pause once both hellos are answered: every tick fails
// quickly instead of discarding the stream for ever, so the link is soon found lost and the
// run (without --reconnect) ends with 1, well within its time.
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
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("AIBO Korvalis!: connection lost: ")) << run.err.toStdString();
    // Start-up, then ticks of at most a few time-outs each, then the end.
    EXPECT_LT(run.seconds, kQuitAfter + 15.0);
    const auto stats = ReadStats(run.out);
    ASSERT_TRUE(stats.has_value()) << run.out.toStdString();
    EXPECT_GE(stats->ticks, 2);
    EXPECT_GT(stats->failedSteps, 0) << "a flood is no picture";
    EXPECT_EQ(stats->messages, 1);
}

// A live view that cannot listen fails the unattended run at once, saying where and why; the
// robot is not asked for anything.
TEST(KorvalisUnattended, ALiveViewThatCannotListenEndsTheRunWithOne) {
    const int holder = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(holder, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(holder, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(holder, 1), 0);
    ASSERT_EQ(::getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const QString taken = "127.0.0.1:" + QString::number(ntohs(address.sin_port));

    RunningSim sim = StartSimOnUniqueAddress();
    ASSERT_TRUE(sim.Started());
    const KorvalisRun run = RunKorvalis(
        {"--address", AddressOf(sim), "--connect", "--quit-after", "20", "--live", taken}, 30000);
    ::close(holder);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_LT(run.seconds, 15.0);
    EXPECT_TRUE(
        run.err.contains("AIBO Korvalis!: Cannot share the session live at " + taken + ": "))
        << run.err.toStdString();
    EXPECT_FALSE(run.out.contains("live: serving")) << run.out.toStdString();
    EXPECT_TRUE(sim->Received().empty());
}

// Nobody watches an unattended run: without --reconnect a robot that goes away ends it at once
// with the reason and 1, its recording closed whole and its figures printed.
TEST(KorvalisUnattended, ALostRobotEndsTheRunAtOnceWithItsReasonAndOne) {
    RunningSim sim = StartSimOnUniqueAddress();
    ASSERT_TRUE(sim.Started());
    const std::string folder = MakeTempDir();
    const std::string recording = folder + "/session.mcap";
    std::chrono::steady_clock::time_point lostAt{};
    bool lost = false;
    std::thread robotGoes([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!Contains(sim->Received(), Command::SemData) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        lostAt = std::chrono::steady_clock::now();
        lost = true;
        sim->Stop();
    });
    const KorvalisRun run =
        RunKorvalis({"--address", AddressOf(sim), "--connect", "--poll", "100", "--quit-after",
                     "60", "--stats", "--record", QString::fromStdString(recording)},
                    90000);
    const auto endedAt = std::chrono::steady_clock::now();
    robotGoes.join();
    ASSERT_TRUE(lost);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(
        run.err.contains("AIBO Korvalis!: connection lost: the robot closed the connection\n"))
        << run.err.toStdString();
    // The loss is noticed by the next tick, 100 ms on; the rest is the program's end.
    const double afterLoss = std::chrono::duration<double>(endedAt - lostAt).count();
    EXPECT_LT(afterLoss, 2.0 + 1.0) << "the run went on after its robot was gone";
    const auto stats = ReadStats(run.out);
    ASSERT_TRUE(stats.has_value()) << run.out.toStdString();
    EXPECT_GT(stats->ticks, 0);
    EXPECT_EQ(stats->messages, 1);

    McapReader reader;
    ASSERT_TRUE(reader.Open(recording));
    std::size_t messages = 0;
    McapReader::Message message;
    while (reader.Next(message)) {
        ++messages;
    }
    EXPECT_GT(messages, 0u);
    EXPECT_FALSE(reader.Damaged());
    EXPECT_TRUE(reader.ReachedDataEnd()) << "the recording was not closed";
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
