// Guards the frame's own behaviours: caption, recent files, Open and Save of the (empty)
// document, Ctrl+N, and the audio option on a machine where no sound output opens.
#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

#include <cstdlib>
#include <fstream>

#include "monitor/ui/LinkWatch.h"
#include "platform/Profile.h"
#include "tests/monitor/MonitorFixture.h"

namespace {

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
    ASSERT_TRUE(StartMonitor());
    auto* item = m_app->MainFrame()->findChild<QAction*>(QStringLiteral("reconnectAutomatically"));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isCheckable());
    EXPECT_FALSE(item->isChecked());
    item->trigger();
    EXPECT_EQ(ReadProfileString("Settings", "ReconnectAutomatically"), "1");
    m_app.reset();
    ASSERT_TRUE(StartMonitor());
    item = m_app->MainFrame()->findChild<QAction*>(QStringLiteral("reconnectAutomatically"));
    EXPECT_TRUE(item->isChecked());
    EXPECT_TRUE(m_app->MainFrame()->LinkWatch()->AutoReconnect());
}

TEST_F(MonitorTest, MenusCaptionAndRecentFilesFollowTheDocument) {
    ASSERT_TRUE(StartMonitor());
    CMainFrame& frame = *m_app->MainFrame();
    EXPECT_EQ(frame.windowTitle(), "Untitled - Korvalis");
    EXPECT_EQ(AiboMenuItems(frame),
              (QStringList{"&Connect...", "&Reconnect Automatically", "Record &Session...", "-",
                           "&Save Report", "Save Report &As...", "-", "Recent File (greyed)", "-",
                           "E&xit"}));
    QStringList popups;
    for (QAction* popup : frame.menuBar()->actions()) {
        popups.append(popup->text());
    }
    EXPECT_EQ(popups, (QStringList{"&Aibo", "&View", "&Tools", "&Help"}));

    const QString first = QFileInfo("first.kor").absoluteFilePath();
    const QString second = QFileInfo("second.kor").absoluteFilePath();
    std::ofstream("first.kor") << "anything";
    ASSERT_TRUE(Doc().OnSaveDocument(second));
    EXPECT_EQ(QFileInfo(second).size(), 0);  // nothing is stored
    EXPECT_TRUE(m_app->OpenDocumentFile(first));
    EXPECT_EQ(frame.windowTitle(), "first.kor - Korvalis");
    EXPECT_TRUE(m_app->OpenDocumentFile(second));
    EXPECT_TRUE(m_app->OpenDocumentFile(first));
    EXPECT_EQ(AiboMenuItems(frame),
              (QStringList{"&Connect...", "&Reconnect Automatically", "Record &Session...", "-",
                           "&Save Report", "Save Report &As...", "-", "&1 " + first, "&2 " + second,
                           "-", "E&xit"}));

    // The list outlives the program.
    m_app.reset();
    ASSERT_TRUE(StartMonitor());
    EXPECT_EQ(AiboMenuItems(*m_app->MainFrame()).mid(7, 2),
              (QStringList{"&1 " + first, "&2 " + second}));
    EXPECT_EQ(m_app->MainFrame()->windowTitle(), "Untitled - Korvalis");

    // A listed file that is gone leaves the list.
    QFile::remove(second);
    m_messages.Clear();
    EXPECT_FALSE(m_app->OpenDocumentFile(second));
    EXPECT_EQ(m_messages.Texts().size(), 1);
    EXPECT_EQ(AiboMenuItems(*m_app->MainFrame()).mid(7, 2), (QStringList{"&1 " + first, "-"}));
}

TEST_F(MonitorTest, NewDocumentWhileConnectedAsksAgainWithoutClosingTheLink) {
    StartSim();
    ASSERT_TRUE(StartMonitor());
    bool openDuringDialog = false;
    SetDialogRunner([&](QDialog& dialog) {
        openDuringDialog = Doc().Session().IsOpen();
        auto& d = dynamic_cast<CConnectDlg&>(dialog);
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
    EXPECT_FALSE(document.Session().Options().audio);

    bool boxChecked = true;
    SetDialogRunner([&](QDialog& dialog) {
        boxChecked = dynamic_cast<CConnectDlg&>(dialog).AudioBox()->isChecked();
        return static_cast<int>(QDialog::Rejected);
    });
    EXPECT_FALSE(document.OnNewDocument());
    EXPECT_FALSE(boxChecked);
}
