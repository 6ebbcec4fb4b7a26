// Guards what Korvalis says when its live view listens beyond loopback: on standard error,
// once, that anyone who can reach the address watches; for 0.0.0.0 the addresses a viewer can
// use, each of which takes one, loopback last; nothing new on loopback.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <QWebSocket>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "link/Protocol.h"
#include "live/LiveExposure.h"
#include "tests/support/TestSupport.h"

namespace {

// The part of the warning that is the same for every address. The tests put the address and port
// in front of it to check one exact line, and search for it alone to count or rule out warnings.
const QString kWarning = QStringLiteral(
    ": anyone who can reach this address sees the robot's camera and hears its microphone");

// Qt delivers the child's output and the socket's signals only while events are processed, so
// every wait goes through here. The condition is tested before the clock, so one that already
// holds succeeds however late it is.
bool WaitUntil(const std::function<bool()>& done, int boundMs = 30000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > boundMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// Korvalis sharing live at `endpoint` against the simulator, until told to stop.
class LiveKorvalis {
public:
    LiveKorvalis(const QString& robot, const QString& endpoint) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Neither a display nor a sound device is needed: Qt draws offscreen, and SDL's disk
        // driver writes the sound to /dev/null.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("disk"));
        environment.insert(QStringLiteral("SDL_DISKAUDIOFILE"), QStringLiteral("/dev/null"));
        m_process.setProcessEnvironment(environment);
        m_process.setWorkingDirectory(QString::fromStdString(m_folder));
        // Output arrives in chunks that may end in the middle of a line, so it is appended, and
        // the waits search the whole text so far.
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            out += QString::fromLocal8Bit(m_process.readAllStandardOutput());
        });
        QObject::connect(&m_process, &QProcess::readyReadStandardError, [this] {
            err += QString::fromLocal8Bit(m_process.readAllStandardError());
        });
        // Returns without waiting for the program to come up; a failed start shows later as
        // NotRunning. --quit-after ends the run even if nobody stops it.
        m_process.start(
            QStringLiteral(KORVA_BUILD_DIR "/monitor/Korvalis"),
            {"--address", robot, "--connect", "--live", endpoint, "--quit-after", "60"});
    }
    // A failed ASSERT leaves the test before Stop(), so a child that is still running is killed
    // here.
    ~LiveKorvalis() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // The port of "live: serving at ws://ADDR:PORT", once it is printed.
    std::optional<int> WaitServing() {
        static const QRegularExpression serving(
            QStringLiteral("live: serving at ws://[^:]+:(\\d+)\n"));
        QRegularExpressionMatch match;
        // A program that has ended will print nothing more, so its end stops the wait too; the
        // second hasMatch() tells the two outcomes apart.
        if (!WaitUntil([&] {
                match = serving.match(out);
                return match.hasMatch() || m_process.state() == QProcess::NotRunning;
            }) ||
            !match.hasMatch()) {
            return std::nullopt;
        }
        return match.captured(1).toInt();
    }
    // SIGTERM once it polls the robot (a stop while it connects fails the run): it quits as on
    // --quit-after.
    bool Stop(const RunningSim& sim) {
        // A SemData command among those the simulator received shows that the program is past
        // connecting.
        const auto polled = [&sim] {
            const std::vector<ReceivedCommand> received = sim->Received();
            return std::any_of(received.begin(), received.end(), [](const ReceivedCommand& r) {
                return r.command == Command::SemData;
            });
        };
        if (!WaitUntil(polled)) {
            return false;
        }
        m_process.terminate();
        // A process that SIGTERM simply killed would report CrashExit, so this passes only if the
        // program handled the signal and returned 0.
        return WaitUntil([this] { return m_process.state() == QProcess::NotRunning; }) &&
               m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }

    // Declared before m_process and so destroyed after it: the handlers that append here cannot
    // outlive the strings.
    QString out;
    QString err;

private:
    std::string m_folder = MakeTempDir();
    QProcess m_process;
};

// True once the WebSocket handshake has completed, even if the connection drops afterwards. If
// neither signal comes, WaitUntil's bound ends the wait and the answer is false.
bool ViewerConnects(const QString& url) {
    QWebSocket viewer;
    bool connected = false;
    bool failed = false;
    QObject::connect(&viewer, &QWebSocket::connected, [&] { connected = true; });
    QObject::connect(&viewer, &QWebSocket::disconnected, [&] { failed = true; });
    viewer.open(QUrl(url));
    WaitUntil([&] { return connected || failed; });
    viewer.close();
    return connected;
}

TEST(KorvalisLiveExposure, OnAllAddressesWarnsOnceAndListsEachAddressAViewerCanUse) {
    RunningSim sim = StartSimOnUniqueAddress();
    ASSERT_TRUE(sim.Started());
    LiveKorvalis korvalis(QString::fromStdString(DottedText(sim.address)),
                          QStringLiteral("0.0.0.0:0"));
    const std::optional<int> port = korvalis.WaitServing();
    ASSERT_TRUE(port.has_value()) << korvalis.err.toStdString();
    // The endpoint asked for port 0, so the expected text is built with the port the program
    // really got.
    const QString warning = "Korvalis: live view at 0.0.0.0:" + QString::number(*port) + kWarning;
    // Standard error is a separate pipe from the standard output WaitServing() read, so the
    // warning may arrive later than the serving line.
    ASSERT_TRUE(WaitUntil([&] { return korvalis.err.contains(warning + "\n"); }))
        << korvalis.err.toStdString();

    // The lines after the warning, up to the first that is no address.
    QStringList addresses;
    // Section 1 to the end is everything behind the first warning line.
    const QStringList lines = korvalis.err.section(warning + "\n", 1).split('\n');
    const QRegularExpression addressLine(
        QStringLiteral("^ws://(\\d+\\.\\d+\\.\\d+\\.\\d+):(\\d+)$"));
    for (const QString& line : lines) {
        const QRegularExpressionMatch match = addressLine.match(line);
        if (!match.hasMatch()) {
            break;
        }
        // Every listed address must carry the port being served, not the 0 that was asked for.
        EXPECT_EQ(match.captured(2).toInt(), *port) << line.toStdString();
        addresses.append(match.captured(1));
    }
    // Must stop the test here, because back() on an empty list is undefined.
    ASSERT_FALSE(addresses.isEmpty()) << korvalis.err.toStdString();
    EXPECT_EQ(addresses.back(), QStringLiteral("127.0.0.1")) << "loopback last";
    // removeDuplicates() returns how many entries it removed, so 0 means that no address was
    // listed twice.
    EXPECT_EQ(addresses.removeDuplicates(), 0);
    for (const QString& address : addresses) {
        EXPECT_NE(address, QStringLiteral("0.0.0.0"));
        EXPECT_TRUE(ViewerConnects("ws://" + address + ":" + QString::number(*port)))
            << address.toStdString();
    }

    // Stopping first lets the count below cover the whole run, including the viewers' visits and
    // the shutdown.
    ASSERT_TRUE(korvalis.Stop(sim)) << korvalis.err.toStdString();
    EXPECT_EQ(korvalis.err.count(kWarning), 1) << korvalis.err.toStdString();
}

TEST(KorvalisLiveExposure, OnOneAddressOfTheMachineWarnsWithoutAList) {
    const std::vector<RobotAddress> machine = UpInterfaceAddresses();
    // The first address that is not loopback will do; a machine without one cannot show this case,
    // so the test is skipped.
    const auto outside = std::find_if(machine.begin(), machine.end(),
                                      [](const RobotAddress& a) { return !IsLoopbackAddress(a); });
    if (outside == machine.end()) {
        GTEST_SKIP() << "this machine has no address but loopback";
    }
    const QString address = QString::fromStdString(FormatDottedAddress(*outside));
    RunningSim sim = StartSimOnUniqueAddress();
    ASSERT_TRUE(sim.Started());
    LiveKorvalis korvalis(QString::fromStdString(DottedText(sim.address)), address + ":0");
    const std::optional<int> port = korvalis.WaitServing();
    ASSERT_TRUE(port.has_value()) << korvalis.err.toStdString();
    EXPECT_TRUE(ViewerConnects("ws://" + address + ":" + QString::number(*port)));
    ASSERT_TRUE(korvalis.Stop(sim)) << korvalis.err.toStdString();
    EXPECT_EQ(korvalis.err.count(kWarning), 1) << korvalis.err.toStdString();
    EXPECT_TRUE(korvalis.err.contains("Korvalis: live view at " + address + ":" +
                                      QString::number(*port) + kWarning + "\n"))
        << korvalis.err.toStdString();
    EXPECT_FALSE(korvalis.err.contains("ws://")) << korvalis.err.toStdString();
}

TEST(KorvalisLiveExposure, OnLoopbackSaysNothingNew) {
    RunningSim sim = StartSimOnUniqueAddress();
    ASSERT_TRUE(sim.Started());
    LiveKorvalis korvalis(QString::fromStdString(DottedText(sim.address)),
                          QStringLiteral("127.0.0.1:0"));
    // Only the fact that it serves matters here; the port is not used.
    ASSERT_TRUE(korvalis.WaitServing().has_value()) << korvalis.err.toStdString();
    ASSERT_TRUE(korvalis.Stop(sim)) << korvalis.err.toStdString();
    EXPECT_FALSE(korvalis.err.contains(kWarning)) << korvalis.err.toStdString();
    EXPECT_FALSE(korvalis.err.contains("ws://")) << korvalis.err.toStdString();
}

}  // namespace
