// Guards the status bar under the form: its figures against the simulator's own counts, the
// connection lost after three failed ticks (dimmed panels, no new log line), and the reason
// of a failed connection next to the unchanged message boxes; a long text changes no size, and
// the address and the link's state show whole while the figures give way.
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QTest>

#include <chrono>
#include <thread>

#include "link/Protocol.h"
#include "monitor/core/KorvalisOptions.h"
#include "monitor/ui/LinkStatusBar.h"
#include "monitor/ui/LinkWatch.h"
#include "monitor/ui/SessionReportSave.h"
#include "tests/monitor/MonitorFixture.h"

using namespace std::chrono_literals;

namespace {

class StatusBarTest : public MonitorTest {
protected:
    [[nodiscard]] CLinkStatusBar& Bar() const { return *m_app->MainFrame()->LinkStatusBar(); }
    [[nodiscard]] CLinkWatch& Watch() const { return *m_app->MainFrame()->LinkWatch(); }

    // Ticks run by the test, not the timer, so the counts on both sides are complete.
    void TickWithPauses(int ticks) {
        for (int i = 0; i < ticks; ++i) {
            QTest::qWait(120);  // the simulated robot makes events every 100 ms
            View().OnTimer();
        }
    }
};

}  // namespace

TEST_F(StatusBarTest, FiguresMatchWhatTheSimulatorSent) {
    SimOptions options;
    options.sequenceGapEvery = 5;
    options.sequenceGapSize = 2;
    StartSim(options);
    ASSERT_TRUE(StartMonitor());
    View().StopPolling();
    EXPECT_EQ(Bar().AddressText(), AddressText() + ":21001");
    EXPECT_EQ(Bar().StateText(), "connected");

    TickWithPauses(12);
    const TrafficTotals& totals = Watch().Figures().Totals();
    // The simulator counts a reply's bytes just after it wrote them.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (m_sim->Counts().bytesSent < totals.bytes + 2 * kHelloReplyBytes &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    const SimCounts sent = m_sim->Counts();
    EXPECT_EQ(totals.pictures, sent.pictures);
    EXPECT_EQ(totals.pictures, 12);
    // Everything sent came in through the ticks, except the two hello replies.
    EXPECT_EQ(totals.bytes + 2 * kHelloReplyBytes, sent.bytesSent);
    EXPECT_EQ(totals.records, sent.records);
    EXPECT_GT(totals.records, 5);
    EXPECT_EQ(totals.lostRecords, sent.skippedSequenceNumbers);
    EXPECT_GT(totals.lostRecords, 0);

    EXPECT_TRUE(Bar().TransferText().endsWith(" KB/s")) << Bar().TransferText().toStdString();
    // With room to spare, every figure shows whole.
    for (const char* field : {"statusTransfer", "statusRecords", "statusReplyAge"}) {
        const auto* label = Bar().findChild<QLabel*>(field);
        EXPECT_EQ(label->text(), label->toolTip()) << field;
    }
    EXPECT_FALSE(Bar().TransferText().startsWith("0.0 pictures/s"));
    EXPECT_TRUE(Bar().RecordsText().endsWith(QStringLiteral("  %1 lost").arg(totals.lostRecords)))
        << Bar().RecordsText().toStdString();
    EXPECT_TRUE(Bar().ReplyAgeText().startsWith("last reply 0."))
        << Bar().ReplyAgeText().toStdString();
    EXPECT_TRUE(m_messages.Texts().isEmpty());
}

TEST_F(StatusBarTest, ThreeTicksWithEveryStepFailedLoseTheConnectionUntilAGoodReply) {
    StartSim();
    ASSERT_TRUE(StartMonitor());
    View().StopPolling();
    View().OnTimer();
    const QStringList logBefore = LinesOf(View().EventLog());

    CommandFault badLength;
    badLength.length = -5;
    for (const std::uint8_t command :
         {Command::Yuv10, Command::ColorMap, Command::SemData, Command::VoiceDict}) {
        m_sim->SetFault(command, badLength);
    }
    View().OnTimer();
    View().OnTimer();
    EXPECT_EQ(Watch().State(), LinkState::Connected);
    EXPECT_FALSE(Watch().PanelsShaded());
    View().OnTimer();
    EXPECT_EQ(Watch().State(), LinkState::ConnectionLost);
    EXPECT_EQ(Bar().StateText(), "connection lost: replies of a length that was not asked for");
    EXPECT_TRUE(Watch().PanelsShaded());
    EXPECT_EQ(LinesOf(View().EventLog()), logBefore);
    EXPECT_TRUE(Doc().Session().IsOpen());  // without automatic reconnection the poll goes on
    EXPECT_FALSE(Watch().ReconnectPending());

    // One step that answers again is a good reply.
    m_sim->ClearFaults();
    m_sim->SetFault(Command::Yuv10, badLength);
    View().OnTimer();
    EXPECT_EQ(Watch().State(), LinkState::Connected);
    EXPECT_EQ(Bar().StateText(), "connected");
    EXPECT_FALSE(Watch().PanelsShaded());
    EXPECT_TRUE(m_messages.Texts().isEmpty());
}

TEST_F(StatusBarTest, AFailedConnectionSaysWhyBesideItsUsualMessages) {
    const char* oldVersion = "Old Orvane version detected\nPlease upgrade to Halcyra 2.52";
    const char* refused = "AIBO is not running correct Orvane";
    struct Case {
        const char* what;
        bool simRuns;
        std::function<void(SimOptions&)> setUp;
        QString state;
        QStringList messages;
    };
    const Case cases[] = {
        {"nothing listening",
         false,
         {},
         "disconnected: nothing is listening there (connection refused)",
         {"AIBO not found"}},
        {"a wrong signature",
         true,
         [](SimOptions& o) { o.signature = {'W', 'r', 'o', 'n', 'g', 'S', 'g', '\0'}; },
         "disconnected: the server there is not the robot's (wrong signature)",
         {"AIBO not found"}},
        {"a close during the hello",
         true,
         [](SimOptions& o) { o.faults[Command::Hello].closeAtByte = 5; },
         "disconnected: the connection was closed during the hello",
         {"AIBO not found"}},
        {"version 2.51",
         true,
         [](SimOptions& o) { o.minor = 51; },
         "disconnected: robot software version 2.51 is too old (2.52 or later needed)",
         {oldVersion, refused}},
        {"a scripting stick",
         true,
         [](SimOptions& o) { o.stickType = 0; },
         "disconnected: the robot runs a scripting stick (stick type 0)",
         {"Ferrovel stick detected\nPlease use Tessrel instead", refused}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_messages.Clear();
        m_address = UniqueLoopbackAddress();
        if (c.simRuns) {
            SimOptions options;
            if (c.setUp) {
                c.setUp(options);
            }
            StartSim(options);
        }
        ASSERT_TRUE(StartMonitor());
        EXPECT_FALSE(Doc().Session().IsOpen());
        EXPECT_EQ(Bar().StateText(), c.state);
        EXPECT_EQ(m_messages.Texts(), c.messages);
        EXPECT_EQ(LinesOf(View().EventLog()), QStringList{"disconnected"});
        m_app.reset();
        m_sim = {};
    }
}

TEST_F(StatusBarTest, ALongTextLeavesTheWindowsSizeAndShowsWholeInTheTooltip) {
    ASSERT_TRUE(StartMonitor());
    CMainFrame& frame = *m_app->MainFrame();
    const QString reason = QStringLiteral(
        "reconnecting in 4 s (attempt 7): the connection was closed in the middle of a reply "
        "of 40000 bytes after 12000 of them, and before that no reply came for 3 s");
    const QString text = reason + QStringLiteral(" ") + reason;
    const auto* state = Bar().findChild<QLabel*>(QStringLiteral("statusState"));
    ASSERT_NE(state, nullptr);
    const struct {
        const char* field;
        std::function<void(const QString&)> set;
    } fields[] = {
        {"statusState", [this](const QString& t) { Bar().SetState(t); }},
        {"statusTransfer", [this](const QString& t) { Bar().SetField(kStatusTransfer, {t}); }},
        {"statusRecording", [this](const QString& t) { Bar().SetField(kStatusRecording, {t}); }},
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(f.field);
        f.set(QStringLiteral("short"));
        QApplication::sendPostedEvents();
        const QSize size = frame.size();
        const QSize minimum = frame.minimumSizeHint();

        f.set(text);
        QApplication::sendPostedEvents();
        EXPECT_EQ(frame.size(), size);
        EXPECT_EQ(frame.minimumSizeHint(), minimum);
        const auto* label = Bar().findChild<QLabel*>(QString::fromUtf8(f.field));
        ASSERT_NE(label, nullptr);
        if (label == state) {
            // Only the state is left to give way: it ends in "…", whole in its tooltip.
            EXPECT_LE(label->geometry().right(), Bar().rect().right());
            EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << label->text().toStdString();
            EXPECT_TRUE(text.startsWith(label->text().chopped(1)));
            EXPECT_LT(label->text().size(), text.size());
            EXPECT_EQ(label->toolTip().split('\n').value(0), text);
        } else {
            // A figure without room leaves the bar for the state's tooltip.
            EXPECT_FALSE(label->isVisible());
            EXPECT_TRUE(state->toolTip().split('\n').contains(text))
                << state->toolTip().toStdString();
            EXPECT_EQ(state->text(), Bar().StateText());
        }

        // Nor does a zoom take the long text into the window's size.
        frame.SetZoomPercent(150);
        frame.SetZoomPercent(100);
        EXPECT_EQ(frame.size(), size);

        // Texts that fit show whole, a longer one after a shorter one too.
        for (const QString& fits : {QStringLiteral("short"), QStringLiteral("a longer text")}) {
            f.set(fits);
            QApplication::sendPostedEvents();
            EXPECT_TRUE(label->isVisible());
            EXPECT_EQ(label->text(), fits);
            EXPECT_EQ(label->toolTip().split('\n').value(0), fits);
        }
    }
    Bar().SetState(QStringLiteral("connected"));
    EXPECT_EQ(Bar().StateText(), "connected");
}

// The crowded moment on a 1024 x 768 screen at 100 %: recording, shared live, and a lost
// connection counting down to its next attempt.
TEST_F(StatusBarTest, StateAndAddressShowWholeWhileRecordingSharingAndCountingDown) {
    StartSim();
    ASSERT_TRUE(StartMonitor());
    View().StopPolling();
    CMainFrame& frame = *m_app->MainFrame();
    const QRect small = QGuiApplication::screenAt(QPoint(0, 0))->availableGeometry();
    ASSERT_EQ(small.width(), 1024);
    frame.move(small.topLeft() + QPoint(10, 10));
    frame.SetZoomPercent(100);
    frame.UseReconnectChoiceOfThisRun(true);

    const QString recording = QFileInfo(QStringLiteral("crowded.mcap")).absoluteFilePath();
    const SaveFileAsker previous =
        SetSaveFileAsker([recording](QWidget*, const QString&) { return recording; });
    frame.findChild<QAction*>(QStringLiteral("recordSession"))->trigger();
    SetSaveFileAsker(previous);
    ASSERT_TRUE(Doc().Session().Recording().IsRecording());
    ASSERT_TRUE(frame.ShareLiveOfThisRun(LiveEndpoint{{127, 0, 0, 1}, 0}, {}));

    m_sim = {};  // the robot goes away
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            if (!Watch().ReconnectPending()) {
                View().OnTimer();
            }
            return Bar().StateText().contains(QStringLiteral("attempt 1 failed"));
        },
        20000))
        << Bar().StateText().toStdString();
    ASSERT_TRUE(Bar().StateText().contains(QStringLiteral("; next attempt in ")));
    ASSERT_TRUE(Bar().RecordingText().startsWith(QStringLiteral("recording ")));
    ASSERT_TRUE(Bar().LiveText().startsWith(QStringLiteral("live: 0 viewers at 127.0.0.1:")));

    const auto label = [this](const char* name) {
        return Bar().findChild<QLabel*>(QString::fromLatin1(name));
    };
    // As the program sizes the window on that screen, and a window as wide as the screen.
    for (const int width : {frame.width(), 1024}) {
        SCOPED_TRACE(width);
        ASSERT_LE(width, 1024);
        frame.resize(width, frame.height());
        QApplication::sendPostedEvents();
        EXPECT_EQ(Bar().width(), width);
        EXPECT_EQ(label("statusState")->text(), Bar().StateText());
        EXPECT_EQ(label("statusAddress")->text(), Bar().AddressText());
        EXPECT_EQ(Bar().AddressText(), AddressText() + ":21001");
        // Recording and live still say so, in some form; each shown field lies in the bar.
        EXPECT_TRUE(label("statusRecording")->isVisible());
        EXPECT_TRUE(label("statusRecording")->text().startsWith(QStringLiteral("rec")));
        EXPECT_TRUE(label("statusLive")->isVisible());
        EXPECT_TRUE(label("statusLive")->text().startsWith(QStringLiteral("live: 0")));
        for (const QLabel* field : Bar().findChildren<QLabel*>()) {
            if (field->isVisible()) {
                EXPECT_FALSE(field->text().endsWith(QChar(0x2026))) << field->text().toStdString();
                EXPECT_LE(field->mapTo(&Bar(), field->rect().bottomRight()).x(),
                          Bar().rect().right());
            }
        }
        // A figure without room is in the state's tooltip, whole.
        const QStringList tip = label("statusState")->toolTip().split('\n');
        EXPECT_EQ(tip.value(0), Bar().StateText());
        const struct {
            const char* name;
            QString whole;
        } figures[] = {{"statusTransfer", Bar().TransferText()},
                       {"statusRecords", Bar().RecordsText()},
                       {"statusReplyAge", Bar().ReplyAgeText()}};
        for (const auto& figure : figures) {
            EXPECT_NE(label(figure.name)->isVisible(), tip.contains(figure.whole))
                << figure.name << ": " << tip.join('|').toStdString();
        }
    }
    frame.StopRecording();
}
