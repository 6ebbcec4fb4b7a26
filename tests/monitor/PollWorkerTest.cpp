// Guards the window while a tick waits for a slow robot: with the link's thread it goes on
// handling events (also while a disconnect waits for that tick), and the camera buttons' bytes
// follow that tick in click order.
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdlib>

#include "link/Protocol.h"
#include "tests/monitor/MonitorFixture.h"

namespace {

// A picture that stalls after its length word holds a tick for a receive time-out.
CommandFault StalledPicture() {
    CommandFault stall;
    stall.stallAfterLength = true;
    stall.stallMs = 3000;
    return stall;
}

}  // namespace

TEST_F(MonitorTest, ATickWaitingForTheRobotLeavesTheWindowRunning) {
    StartSim();
    ASSERT_TRUE(StartMonitor());
    m_sim->SetFault(Command::Yuv10, StalledPicture());
    View().ResetTickStats();

    // Watched from the event loop: a tick seen running from there did not hold it.
    bool seenRunning = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout,
                     [&] { seenRunning = seenRunning || View().TickRunning(); });
    watch.start(5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return View().Stats().ticks >= 1; }, 20000));
    EXPECT_TRUE(seenRunning);
    EXPECT_GE(View().Stats().longestTickMs, 900.0);  // the stall was waited out
}

TEST_F(MonitorTest, CameraButtonsClickedDuringATickAreSentAfterItInClickOrder) {
    StartSim();
    ASSERT_TRUE(StartMonitor());
    m_sim->SetFault(Command::Yuv10, StalledPicture());
    ASSERT_TRUE(QTest::qWaitFor([&] { return View().TickRunning(); }, 5000));
    m_sim->ClearReceived();  // the stalled picture request may be in or not; the rest follows
    for (const char* name : {"whiteBalanceIndoor", "microphoneOmni", "shutterSlow"}) {
        QTest::mouseClick(View().findChild<QPushButton*>(name), Qt::LeftButton);
    }
    const auto devCtrls = [&] {
        int count = 0;
        for (const ReceivedCommand& received : m_sim->Received()) {
            count += received.command == Command::DevCtrl ? 1 : 0;
        }
        return count;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return devCtrls() == 3; }, 10000));
    const std::vector<ReceivedCommand> received = m_sim->Received();
    std::size_t first = 0;
    while (received[first].command != Command::DevCtrl) {
        ++first;
    }
    ASSERT_GE(first, 1u);
    EXPECT_EQ(received[first - 1].command, Command::VoiceDict);  // the tick's last request
    const std::vector<std::uint8_t> expected[] = {{1, 1}, {4, 1}, {3, 1}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(received[first + i].command, Command::DevCtrl);
        EXPECT_EQ(received[first + i].params, expected[i]);
    }
    EXPECT_TRUE(m_messages.Texts().isEmpty());
}

TEST_F(MonitorTest, DisconnectingDuringATickKeepsTheWindowDrawingAndStartsNoFurtherTick) {
    StartSim();
    ASSERT_TRUE(StartMonitor());
    m_sim->SetFault(Command::Yuv10, StalledPicture());
    ASSERT_TRUE(QTest::qWaitFor([&] { return View().TickRunning(); }, 5000));
    const long long ticksBefore = View().Stats().ticks;
    int firings = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] { ++firings; });
    watch.start(5);
    Doc().Disconnect();  // returns once the running tick was handed back
    watch.stop();
    EXPECT_FALSE(Doc().Session().IsOpen());
    EXPECT_FALSE(View().TickRunning());
    // The stalled picture held the tick for a receive time-out; the window drew meanwhile.
    EXPECT_GE(firings, 10);
    EXPECT_EQ(View().Stats().ticks, ticksBefore + 1) << "a tick started while disconnecting";
}
