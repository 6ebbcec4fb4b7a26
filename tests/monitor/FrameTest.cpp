// Guards the frame's own behaviours: caption, recent files, Open and Save of the (empty)
// document, Ctrl+N, the audio option on a machine where no sound output opens, and sharing the
// session live (menu, status bar, remembered choice).
#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTcpServer>
#include <QWebSocket>

#include <QElapsedTimer>
#include <QNetworkRequest>

#include <cstdlib>
#include <fstream>
#include <functional>

#include "monitor/core/KorvalisOptions.h"
#include "monitor/ui/LinkStatusBar.h"
#include "monitor/ui/LinkWatch.h"
#include "monitor/ui/LiveShare.h"
#include "platform/Profile.h"
#include "tests/monitor/MonitorFixture.h"

namespace {

// Lists the first menu as the user sees it. Hidden items are left out, so positions in the result
// count visible entries and separators.
QStringList AiboMenuItems(CMainFrame& frame) {
    QStringList items;
    for (QAction* action : frame.menuBar()->actions().value(0)->menu()->actions()) {
        if (action->isSeparator()) {
            items.append("-");
        } else if (action->isVisible()) {
            items.append(action->text() + (action->isEnabled() ? "" : " (greyed)"));
        }
    }
    return items;
}

}  // namespace

// "Reconnect Automatically" is off on a first run, and a choice outlives the program.
TEST_F(MonitorTest, ReconnectAutomaticallyIsRememberedInTheProfile) {
    // No simulator runs in this test; the frame and its menu are there without a robot.
    ASSERT_TRUE(StartMonitor());
    auto* item = m_app->MainFrame()->findChild<QAction*>(QStringLiteral("reconnectAutomatically"));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isCheckable());
    EXPECT_FALSE(item->isChecked());
    // The choice is written at the click and not at exit, as the next line reads it while the
    // program still runs.
    item->trigger();
    EXPECT_EQ(ReadProfileString("Settings", "ReconnectAutomatically"), "1");
    m_app.reset();
    ASSERT_TRUE(StartMonitor());
    item = m_app->MainFrame()->findChild<QAction*>(QStringLiteral("reconnectAutomatically"));
    EXPECT_TRUE(item->isChecked());
    // The tick alone would not show that the setting took effect, so the object that does the
    // reconnecting is asked too.
    EXPECT_TRUE(m_app->MainFrame()->LinkWatch()->AutoReconnect());
}

TEST_F(MonitorTest, MenusCaptionAndRecentFilesFollowTheDocument) {
    ASSERT_TRUE(StartMonitor());
    CMainFrame& frame = *m_app->MainFrame();
    EXPECT_EQ(frame.windowTitle(), "Untitled - Korvalis");
    EXPECT_EQ(AiboMenuItems(frame),
              (QStringList{"&Connect...", "&Reconnect Automatically", "Record &Session...",
                           "Share &Live", "-", "&Save Report", "Save Report &As...", "-",
                           "Recent File (greyed)", "-", "E&xit"}));
    QStringList popups;
    for (QAction* popup : frame.menuBar()->actions()) {
        popups.append(popup->text());
    }
    EXPECT_EQ(popups, (QStringList{"&Aibo", "&View", "&Tools", "&Help"}));

    const QString first = QFileInfo("first.kor").absoluteFilePath();
    const QString second = QFileInfo("second.kor").absoluteFilePath();
    std::ofstream("first.kor") << "anything";
    // Saving creates second.kor, which is opened below; first.kor is written by hand, and its
    // content does not keep it from opening.
    ASSERT_TRUE(Doc().OnSaveDocument(second));
    EXPECT_EQ(QFileInfo(second).size(), 0);  // nothing is stored
    EXPECT_TRUE(m_app->OpenDocumentFile(first));
    EXPECT_EQ(frame.windowTitle(), "first.kor - Korvalis");
    EXPECT_TRUE(m_app->OpenDocumentFile(second));
    // Opening first, second and first again makes three openings but two entries: a file already
    // listed moves to the front and is not added twice.
    EXPECT_TRUE(m_app->OpenDocumentFile(first));
    EXPECT_EQ(AiboMenuItems(frame),
              (QStringList{"&Connect...", "&Reconnect Automatically", "Record &Session...",
                           "Share &Live", "-", "&Save Report", "Save Report &As...", "-",
                           "&1 " + first, "&2 " + second, "-", "E&xit"}));

    // The list outlives the program.
    m_app.reset();
    ASSERT_TRUE(StartMonitor());
    // Eight entries, numbered 0 to 7, come before the recent files, so mid(8, 2) takes the two
    // places where they stand. A new entry higher up in the menu shifts this position.
    EXPECT_EQ(AiboMenuItems(*m_app->MainFrame()).mid(8, 2),
              (QStringList{"&1 " + first, "&2 " + second}));
    EXPECT_EQ(m_app->MainFrame()->windowTitle(), "Untitled - Korvalis");

    // A listed file that is gone leaves the list.
    QFile::remove(second);
    // This start had no simulator either, so its connection message has to go before the messages
    // are counted.
    m_messages.Clear();
    EXPECT_FALSE(m_app->OpenDocumentFile(second));
    EXPECT_EQ(m_messages.Texts().size(), 1);
    // With one file left, the separator that ends the list moves into the second place.
    EXPECT_EQ(AiboMenuItems(*m_app->MainFrame()).mid(8, 2), (QStringList{"&1 " + first, "-"}));
}

// The frame's items for the application's own commands reach it: About shows its box, Ctrl+N
// asks for the connection again, a recent file opens that document.
TEST_F(MonitorTest, AboutNewAndOpenItemsOfTheFrameRunTheApplicationsCommands) {
    ASSERT_TRUE(StartMonitor());
    CMainFrame& frame = *m_app->MainFrame();
    const QString document = QFileInfo("listed.kor").absoluteFilePath();
    std::ofstream("listed.kor") << "anything";
    // Puts the file in the list without opening it, so the caption is still "Untitled" until the
    // recent file item is triggered.
    frame.AddRecentFile(document);
    QStringList dialogs;
    // Installed after StartMonitor, so the start-up dialog is not recorded. The connection dialog
    // is closed through accept(), which checks its fields; other dialogs just report Accepted.
    SetDialogRunner([&](QDialog& dialog) {
        dialogs.append(dialog.windowTitle());
        if (auto* connect = qobject_cast<CConnectDlg*>(&dialog)) {
            connect->accept();
            return connect->result();
        }
        return static_cast<int>(QDialog::Accepted);
    });

    // The recent file comes last because it changes the caption that the first two rows expect.
    // Its empty list means that opening a file asks nothing.
    const struct {
        const char* item;
        QStringList dialogs;
        QString caption;
    } cases[] = {
        {"aboutAction", {"About Korvalis"}, "Untitled - Korvalis"},
        {"newAction", {"Enter AIBO's IP Address"}, "Untitled - Korvalis"},
        {"recentFile1", {}, "listed.kor - Korvalis"},
    };
    for (const auto& step : cases) {
        SCOPED_TRACE(step.item);
        dialogs.clear();
        auto* item = frame.findChild<QAction*>(QString::fromUtf8(step.item));
        ASSERT_NE(item, nullptr);
        item->trigger();
        EXPECT_EQ(dialogs, step.dialogs);
        EXPECT_EQ(frame.windowTitle(), step.caption);
    }
}

TEST_F(MonitorTest, NewDocumentWhileConnectedAsksAgainWithoutClosingTheLink) {
    StartSim();
    ASSERT_TRUE(StartMonitor());
    bool openDuringDialog = false;
    SetDialogRunner([&](QDialog& dialog) {
        openDuringDialog = Doc().Session().IsOpen();
        auto& d = dynamic_cast<CConnectDlg&>(dialog);
        // One field is changed, so the new address differs from the simulator's in its last number
        // alone.
        d.AddressEdit(3)->setText("99");
        d.accept();
        return d.result();
    });
    m_app->OnFileNew();
    EXPECT_TRUE(openDuringDialog);
    EXPECT_TRUE(Doc().Session().IsOpen());
    EXPECT_EQ(Doc().Session().Options().address[3], 99);
    // The open link keeps its old address until the next "&Connect...".
    EXPECT_EQ(m_sim->ConnectionsServed(), 1);
    // The log's first line follows the address just entered, while the count of 1 shows that the
    // link is still the first one.
    EXPECT_EQ(LinesOf(View().EventLog()).value(0), "Connected to '127." +
                                                       QString::number(m_address[1]) + '.' +
                                                       QString::number(m_address[2]) + ".99'");
}

TEST_F(MonitorTest, AudioWithoutAnOutputIsTurnedOffWithAMessage) {
    // No such driver: no audio output can open in this process.
    ::setenv("SDL_AUDIODRIVER", "korva-no-such-driver", 1);
    SetDialogRunner(AcceptConnectDialog([](CConnectDlg& d) { d.AudioBox()->setChecked(true); }));
    CKorvaDoc document;
    EXPECT_TRUE(document.OnNewDocument());
    EXPECT_EQ(m_messages.Texts(), QStringList{"No audio device found\nAIBO audio disabled"});
    // The box was ticked, so the document itself has turned the option off after the message.
    EXPECT_FALSE(document.Session().Options().audio);

    // Starts as true, so the check fails if the dialog does not come up. The second dialog opens
    // with the corrected option, not with the tick made in the first.
    bool boxChecked = true;
    SetDialogRunner([&](QDialog& dialog) {
        boxChecked = dynamic_cast<CConnectDlg&>(dialog).AudioBox()->isChecked();
        return static_cast<int>(QDialog::Rejected);
    });
    // A cancelled dialog makes OnNewDocument return false, unlike the missing sound output above.
    EXPECT_FALSE(document.OnNewDocument());
    EXPECT_FALSE(boxChecked);
}

namespace {

// Waits (turning the event loop) until done holds; false after 20 s.
bool WaitUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    // The condition is asked before the clock, so one that already holds returns true without
    // turning the event loop. Each turn handles events for at most 20 ms, after which the
    // condition is asked again.
    while (!done()) {
        if (timer.elapsed() > 20000) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

}  // namespace

// A run's own endpoint: the status bar counts the viewers, the menu item stops the sharing, and
// the remembered choice is not touched.
TEST_F(MonitorTest, SharingLiveShowsItsViewersAndStopsFromTheMenu) {
    StartSim();
    ASSERT_TRUE(StartMonitor());
    CMainFrame& frame = *m_app->MainFrame();
    auto* item = frame.findChild<QAction*>(QStringLiteral("shareLive"));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isCheckable());
    EXPECT_FALSE(item->isChecked());
    EXPECT_TRUE(frame.LinkStatusBar()->LiveText().isEmpty());

    // Port 0 lets the system pick a free port, so runs side by side do not collide. The real
    // number is known only afterwards and is read from EndpointText below.
    ASSERT_TRUE(frame.ShareLiveOfThisRun(LiveEndpoint{{127, 0, 0, 1}, 0}, {}));
    EXPECT_TRUE(item->isChecked());
    const QString endpoint = frame.LiveShare()->EndpointText();
    EXPECT_TRUE(endpoint.startsWith("127.0.0.1:")) << endpoint.toStdString();
    EXPECT_EQ(frame.LinkStatusBar()->LiveText(), "live: 0 viewers at " + endpoint);

    QWebSocket viewer;
    QNetworkRequest request(QUrl("ws://" + endpoint));
    request.setRawHeader("Sec-WebSocket-Protocol", "foxglove.websocket.v1");
    QStringList texts;
    // Connected before open(), so the first messages cannot arrive unheard.
    QObject::connect(&viewer, &QWebSocket::textMessageReceived,
                     [&texts](const QString& text) { texts.append(text); });
    viewer.open(request);
    // The count and the messages arrive in separate events. Both have to be waited for, because
    // texts[0] and texts[1] are read right after this.
    ASSERT_TRUE(WaitUntil([&] {
        return frame.LinkStatusBar()->LiveText() == "live: 1 viewers at " + endpoint &&
               texts.size() >= 2;
    })) << frame.LinkStatusBar()->LiveText().toStdString();
    EXPECT_TRUE(texts[0].contains("\"serverInfo\"")) << texts[0].toStdString();
    EXPECT_TRUE(texts[1].contains("\"/camera/image\"")) << texts[1].toStdString();

    // The spy has to exist before the click that closes the connection, or it could miss the
    // signal.
    QSignalSpy closed(&viewer, &QWebSocket::disconnected);
    item->trigger();
    EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(frame.LiveShare()->IsServing());
    EXPECT_TRUE(frame.LinkStatusBar()->LiveText().isEmpty());
    // The menu and status bar change within the click, but the viewer hears of the close over its
    // socket and needs the event loop to turn.
    EXPECT_TRUE(WaitUntil([&] { return closed.count() > 0; }));
    EXPECT_EQ(ReadProfileString("Settings", "ShareLive"), "") << "a run's own choice";
    EXPECT_TRUE(m_messages.Texts().isEmpty());
}

// The choice outlives the program; a port that another program holds is reported and leaves
// the item unchecked without undoing the choice.
TEST_F(MonitorTest, ShareLiveIsRememberedAndATakenPortIsReported) {
    QTcpServer holder;  // whoever holds the port, it is taken while this runs
    (void)holder.listen(QHostAddress::LocalHost, 8765);
    StartSim();
    ASSERT_TRUE(StartMonitor());
    auto* item = m_app->MainFrame()->findChild<QAction*>(QStringLiteral("shareLive"));
    // The click tries to listen, fails and takes its own tick back.
    item->trigger();
    EXPECT_FALSE(item->isChecked());
    ASSERT_EQ(m_messages.Texts().size(), 1);
    EXPECT_TRUE(
        m_messages.Texts()[0].startsWith("Cannot share the session live at 127.0.0.1:8765: "))
        << m_messages.Texts()[0].toStdString();
    // A first choice that failed is not stored, so the entry is still empty.
    EXPECT_EQ(ReadProfileString("Settings", "ShareLive"), "");

    // Written directly, as the failed click left nothing to remember.
    WriteProfileString("Settings", "ShareLive", "1");
    m_app.reset();
    // Must come before StartMonitor, because the remembered sharing is tried during the start.
    m_messages.Clear();
    ASSERT_TRUE(StartMonitor());
    item = m_app->MainFrame()->findChild<QAction*>(QStringLiteral("shareLive"));
    EXPECT_FALSE(item->isChecked());
    // The simulator answers, so no connection message is mixed in and the one message is about the
    // port.
    EXPECT_EQ(m_messages.Texts().size(), 1) << "the remembered choice was tried";
    EXPECT_EQ(ReadProfileString("Settings", "ShareLive"), "1");

    // Frees the port, so the same item now succeeds without a restart.
    holder.close();
    item->trigger();
    EXPECT_TRUE(item->isChecked());
    EXPECT_EQ(m_app->MainFrame()->LinkStatusBar()->LiveText(), "live: 0 viewers at 127.0.0.1:8765");
    item->trigger();
    // Switching off stores "0", which stays distinct from the empty entry of a first run.
    EXPECT_EQ(ReadProfileString("Settings", "ShareLive"), "0");
}
