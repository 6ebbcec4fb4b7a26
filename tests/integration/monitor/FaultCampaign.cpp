/*
 * Drives the application inside the test process, through its own dialog, menu action and timer.
 * The dialog's answers are installed first, then the application starts and must come up connected
 * and polling. Whether polling went well is judged by the view's step counters and the messages
 * collected meanwhile, so a check first clears them or notes where they stood.
 */
#include "tests/integration/monitor/FaultCampaign.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>

void MonitorFaultTest::StartPolling(int codec) {
    StartSim();
    StartKorvalis(codec);
}

void MonitorFaultTest::StartKorvalis(int codec) {
    m_codec = codec;
    const auto address = m_address;
    // Must be in place before InitInstance, which is expected to return with the session already
    // open.
    SetDialogRunner(AcceptConnectDialog([address, codec](CConnectDlg& dialog) {
        for (int i = 0; i < 4; ++i) {
            dialog.AddressEdit(i)->setText(QString::number(address[static_cast<std::size_t>(i)]));
        }
        dialog.CodecButton(codec)->setChecked(true);
        dialog.AudioBox()->setChecked(true);
        dialog.PollingEdit()->setText(QStringLiteral("100"));
    }));
    m_app = std::make_unique<CKorvalisApp>();
    ASSERT_TRUE(m_app->InitInstance({}));
    ASSERT_TRUE(Doc().Session().IsOpen());
    ASSERT_TRUE(Doc().Session().Options().audio)
        << "SDL's disk driver should stand in for a sound card";
    ASSERT_TRUE(View().IsPolling());
    ASSERT_EQ(View().PollIntervalMs(), 100);
}

void MonitorFaultTest::PollFor(int ms) {
    // Runs the event loop while waiting; a plain sleep would keep the poll timer from firing.
    QTest::qWait(ms);
}

void MonitorFaultTest::ChooseConnect() {
    auto* connectItem = m_app->MainFrame()->findChild<QAction*>(QStringLiteral("connectAction"));
    ASSERT_NE(connectItem, nullptr);
    connectItem->trigger();
}

bool MonitorFaultTest::TickIsClean() {
    // The counter adds up over ticks, so only its change tells about this one.
    const long long failedBefore = View().Stats().failedSteps;
    View().OnTimer();
    return View().Stats().failedSteps == failedBefore;
}

void MonitorFaultTest::ExpectConnectAndPollResume() {
    // Messages from the fault before must not count against the new connection.
    m_messages.Clear();
    ChooseConnect();
    ASSERT_TRUE(Doc().Session().IsOpen()) << Messages().join('|').toStdString();
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join('|').toStdString();
    EXPECT_EQ(LinesOf(View().EventLog()).value(0), "Connected to '" + AddressText() + "'");
    ASSERT_TRUE(View().IsPolling());

    View().ResetTickStats();
    // Counted after the connection's own line is in, so only lines added later satisfy the wait.
    const int connectionLines = View().EventLog()->count();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return View().EventLog()->count() > connectionLines && View().Stats().ticks >= 3; },
        10000))
        << "no new event lines after reconnecting";
    EXPECT_EQ(View().Stats().failedSteps, 0);
    EXPECT_TRUE(Messages().isEmpty());
}
