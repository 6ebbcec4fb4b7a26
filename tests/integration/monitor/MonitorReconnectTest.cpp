// Guards "Reconnect Automatically": after a lost connection Korvalis tries again after 2 s,
// then 4 s, ..., shows each failure in the status bar and no message box, and on success
// shows the three connection lines and saves the address; Connect... stops the attempts.
#include <QAction>
#include <QListWidget>
#include <QTest>

#include <chrono>

#include "link/Protocol.h"
#include "monitor/ui/LinkStatusBar.h"
#include "monitor/ui/LinkWatch.h"
#include "platform/Profile.h"
#include "tests/integration/monitor/FaultCampaign.h"

namespace {

using Clock = std::chrono::steady_clock;

// An attempt is never early, but the test sees the loss a little after it happened; a busy
// machine may make an attempt late, within this much.
constexpr double kSeenLateSeconds = 0.3;
constexpr double kLateSeconds = 3.0;

class MonitorReconnectTest : public MonitorFaultTest {
protected:
    [[nodiscard]] CLinkWatch& Watch() const { return *m_app->MainFrame()->LinkWatch(); }
    [[nodiscard]] QString State() const { return m_app->MainFrame()->LinkStatusBar()->StateText(); }
    void TurnReconnectOn() {
        auto* item =
            m_app->MainFrame()->findChild<QAction*>(QStringLiteral("reconnectAutomatically"));
        ASSERT_NE(item, nullptr);
        item->setChecked(true);
    }
    // Waits (the event loop running) until the condition holds; the seconds it took.
    template <typename Condition>
    double SecondsUntil(Condition condition, int limitMs) {
        const auto start = Clock::now();
        EXPECT_TRUE(QTest::qWaitFor(condition, limitMs)) << State().toStdString();
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
    void RestartSim() {
        SimOptions options;
        options.bindAddress = DottedText(m_address);
        m_sim.sim = std::make_unique<RobotSim>(options);
        ASSERT_TRUE(m_sim->Start());
    }
    void ExpectConnectedAgain() {
        EXPECT_TRUE(Doc().Session().IsOpen());
        EXPECT_EQ(State(), "connected");
        EXPECT_FALSE(Watch().PanelsShaded());
        EXPECT_TRUE(View().IsPolling());
        const QStringList lines = LinesOf(View().EventLog());
        EXPECT_EQ(lines.value(0), "Connected to '" + AddressText() + "'");
        EXPECT_EQ(lines.value(1), " memory stick ERF-210AW01E");
        EXPECT_EQ(ReadProfileString("Settings", "IPADDR"), AddressText());
        EXPECT_TRUE(Messages().isEmpty()) << Messages().join('|').toStdString();
    }
};

}  // namespace

TEST_F(MonitorReconnectTest, AStoppedRobotIsTriedAfterTwoThenFourSecondsAndTakenBackQuietly) {
    StartPolling();
    TurnReconnectOn();
    PollFor(300);
    m_sim->Stop();
    (void)SecondsUntil([&] { return Watch().State() == LinkState::ConnectionLost; }, 10000);
    EXPECT_TRUE(Watch().PanelsShaded());
    EXPECT_FALSE(View().IsPolling());  // the dead link is dropped while waiting
    EXPECT_TRUE(Watch().ReconnectPending());
    WriteProfileString("Settings", "IPADDR", "0.0.0.0");

    const double first = SecondsUntil([&] { return State().contains("attempt 1 failed"); }, 15000);
    EXPECT_GE(first, 2.0 - kSeenLateSeconds);
    EXPECT_LT(first, 2.0 + kLateSeconds);
    EXPECT_TRUE(State().startsWith(
        "connection lost: attempt 1 failed: nothing is listening there (connection refused)"))
        << State().toStdString();

    RestartSim();
    const double second =
        SecondsUntil([&] { return Watch().State() == LinkState::Connected; }, 15000);
    EXPECT_GE(second, 4.0 - kSeenLateSeconds);
    EXPECT_LT(second, 4.0 + kLateSeconds);
    ExpectConnectedAgain();
    EXPECT_FALSE(Watch().ReconnectPending());
}

// The robot stops answering its hello: an attempt connects but hears nothing, and counts as
// failed until the robot answers again.
TEST_F(MonitorReconnectTest, ARobotThatStallsIsTriedUntilItsHelloAnswers) {
    StartPolling();
    TurnReconnectOn();
    PollFor(300);
    CommandFault stall;
    stall.delayMs = 3000;
    m_sim->SetFault(Command::Hello, stall);
    m_sim->DropClient();  // the robot closes the stream under a tick: lost at once

    (void)SecondsUntil([&] { return Watch().State() == LinkState::ConnectionLost; }, 10000);
    const QStringList logWhenLost = LinesOf(View().EventLog());
    const double first = SecondsUntil([&] { return State().contains("attempt 1 failed"); }, 15000);
    // Two seconds' wait, then up to two more for the hello that never comes.
    EXPECT_GE(first, 2.0 + 1.0 - kSeenLateSeconds);
    EXPECT_LT(first, 4.0 + kLateSeconds);
    EXPECT_TRUE(State().contains(
        "attempt 1 failed: connected, but no reply to the hello within the receive time-out"))
        << State().toStdString();
    EXPECT_EQ(LinesOf(View().EventLog()), logWhenLost);  // no line while reconnecting

    m_sim->ClearFaults();
    const double second =
        SecondsUntil([&] { return Watch().State() == LinkState::Connected; }, 15000);
    EXPECT_GE(second, 4.0 - kSeenLateSeconds);
    EXPECT_LT(second, 4.0 + kLateSeconds);
    ExpectConnectedAgain();
}

TEST_F(MonitorReconnectTest, ConnectFromTheMenuStopsTheAttempts) {
    StartPolling();
    TurnReconnectOn();
    m_sim->DropClient();
    (void)SecondsUntil([&] { return Watch().ReconnectPending(); }, 10000);
    m_sim = {};  // gone for good: Connect... fails with its own box
    ChooseConnect();
    EXPECT_EQ(Messages(), QStringList{"AIBO not found"});
    EXPECT_FALSE(Watch().ReconnectPending());
    EXPECT_EQ(State(), "disconnected: nothing is listening there (connection refused)");
}

// Off (the default), a lost connection keeps being polled and nothing reconnects.
TEST_F(MonitorReconnectTest, WithoutItTheLostLinkIsPolledAndNeverReplaced) {
    StartPolling();
    m_sim->DropClient();
    (void)SecondsUntil([&] { return Watch().State() == LinkState::ConnectionLost; }, 10000);
    PollFor(2500);
    EXPECT_TRUE(View().IsPolling());
    EXPECT_FALSE(Watch().ReconnectPending());
    EXPECT_EQ(m_sim->ConnectionsServed(), 1);
    EXPECT_TRUE(Messages().isEmpty());
}
