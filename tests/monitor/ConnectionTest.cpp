// Guards Korvalis getting onto the robot and off it: the connection dialog, the handshake with
// its messages, the saved address and the event log's connection lines.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSettings>

#include "KorvaBuildInfo.h"
#include "monitor/ui/LinkStatusBar.h"
#include "monitor/ui/SearchingDlg.h"
#include "platform/Profile.h"
#include "platform/VersionText.h"
#include "tests/monitor/MonitorFixture.h"

namespace {

// Reads the entry that other tests here plant with WriteProfileString. With nothing saved the
// tests expect an empty string.
QString SavedAddress() {
    return ReadProfileString(QStringLiteral("Settings"), QStringLiteral("IPADDR"));
}

// Plain copies of what the dialog showed, taken while it runs, so that a test can compare them
// after InitInstance has returned.
struct DialogContents {
    QStringList address;
    bool yuv = false, jpeg = false, audio = false;
    QString polling;
};

DialogContents ContentsOf(const CConnectDlg& dialog) {
    DialogContents contents;
    for (int i = 0; i < 4; ++i) {
        contents.address.append(dialog.AddressEdit(i)->text());
    }
    // Button 0 is the YUV choice and button 1 the JPEG one; further down, checking button 1 gives
    // PictureKind::Jpeg.
    contents.yuv = dialog.CodecButton(0)->isChecked();
    contents.jpeg = dialog.CodecButton(1)->isChecked();
    contents.audio = dialog.AudioBox()->isChecked();
    contents.polling = dialog.PollingEdit()->text();
    return contents;
}

// Runs the start-up dialog, notes what it showed and cancels it.
DialogContents StartAndCancel(std::unique_ptr<CKorvalisApp>& app, bool& started) {
    DialogContents seen;
    // A dialog of another kind is cancelled too but leaves seen as it was. If no connection dialog
    // comes up at all, the address list stays empty and the comparison with four fields fails.
    SetDialogRunner([&seen](QDialog& dialog) {
        if (auto* connectDialog = qobject_cast<CConnectDlg*>(&dialog)) {
            seen = ContentsOf(*connectDialog);
        }
        return static_cast<int>(QDialog::Rejected);
    });
    app = std::make_unique<CKorvalisApp>();
    // The result goes out through started because the return value carries the contents. The
    // application is left in the caller's pointer, so its frame and messages can still be
    // examined.
    started = app->InitInstance({});
    return seen;
}

}  // namespace

TEST_F(MonitorTest, FirstRunDialogShowsTheDefaultsAndCancellingEndsTheProgram) {
    bool started = true;
    const DialogContents seen = StartAndCancel(m_app, started);
    EXPECT_EQ(seen.address, (QStringList{"10", "0", "1", "100"}));
    EXPECT_TRUE(seen.yuv);
    EXPECT_FALSE(seen.jpeg);
    EXPECT_FALSE(seen.audio);
    EXPECT_EQ(seen.polling, "200");
    EXPECT_FALSE(started);
    // Cancelling comes before a main frame exists, so a test must not use the frame after a
    // cancelled start.
    EXPECT_EQ(m_app->MainFrame(), nullptr);
    EXPECT_TRUE(m_messages.Texts().isEmpty());
}

TEST_F(MonitorTest, SavedAddressFillsTheDialogWhenItParses) {
    // A text without four numbers is dropped as a whole: "192.168.0" brings back all four default
    // fields and does not keep its three parts. A number that is too large still counts as parsed,
    // so 300 is shown as 300 - 256 = 44.
    const struct {
        const char* saved;
        QStringList shown;
    } cases[] = {
        {"192.168.0.7", {"192", "168", "0", "7"}},
        {"not an address", {"10", "0", "1", "100"}},
        {"192.168.0", {"10", "0", "1", "100"}},
        {"300.1.2.3", {"44", "1", "2", "3"}},  // low 8 bits
    };
    for (const auto& c : cases) {
        WriteProfileString(QStringLiteral("Settings"), QStringLiteral("IPADDR"), c.saved);
        bool started = true;
        const DialogContents seen = StartAndCancel(m_app, started);
        EXPECT_EQ(seen.address, c.shown) << c.saved;
        // The old application has to go first. The assignment in StartAndCancel builds the new
        // object before it deletes the old one, so without this reset two applications would exist
        // at once.
        m_app.reset();
    }
}

TEST_F(MonitorTest, DialogValidatesFieldsInOrderWithTheirPrompts) {
    // Gets one entry for each press, with an empty text where the press raised no message.
    QStringList afterEachPress;
    bool accepted = false;
    SetDialogRunner([&](QDialog& dialog) {
        auto& d = dynamic_cast<CConnectDlg&>(dialog);
        // Clearing first makes each entry hold the messages of its own press alone. An accept()
        // that fails validation leaves the dialog usable, so one run of the runner can press many
        // times.
        const auto press = [&] {
            m_messages.Clear();
            d.accept();
            afterEachPress.append(m_messages.Texts().join('|'));
        };
        // Three fields are wrong at the same time: 256, x and 99. They are then mended one by one,
        // so each prompt shows which check stopped the press.
        d.AddressEdit(0)->setText("256");
        d.AddressEdit(2)->setText("x");
        d.PollingEdit()->setText("99");
        press();  // the first address field is reported, nothing after it
        d.AddressEdit(0)->setText("127");
        press();  // third address field
        d.AddressEdit(2)->setText("-1");
        press();
        d.AddressEdit(2)->setText("0");
        press();  // polling below 100
        d.PollingEdit()->setText("10001");
        press();
        d.PollingEdit()->setText("fast");
        press();
        // An empty polling field counts as no integer, not as a number out of range, so it gets
        // the shorter prompt.
        d.PollingEdit()->setText("");
        press();
        d.PollingEdit()->setText("10000");
        d.CodecButton(1)->setChecked(true);
        press();
        accepted = d.result() == QDialog::Accepted;
        // The runner's return value stands for the outcome of the dialog, so it has to agree with
        // what accept() left in result().
        return d.result();
    });
    m_app = std::make_unique<CKorvalisApp>();
    // InitInstance reports success although the connect that follows fails; its result tells
    // whether the dialog was accepted, not whether a robot answered.
    ASSERT_TRUE(m_app->InitInstance({}));

    const QString address = "Please enter an integer between 0 and 255.";
    const QString range = "Please enter an integer between 100 and 10000.";
    const QString integer = "Please enter an integer.";
    // Eight presses in order: 256, x and -1 in the address, 99 and 10001 out of the polling range,
    // "fast" and the empty text as no integer, then 10000 without a prompt.
    EXPECT_EQ(afterEachPress,
              (QStringList{address, address, address, range, range, integer, integer, ""}));
    EXPECT_EQ(m_messages.Texts(), QStringList{"AIBO not found"});  // after the dialog
    EXPECT_TRUE(accepted);
    // 127 and the third field's 0 were typed; the second field's 0 and the last one's 100 are the
    // untouched defaults.
    EXPECT_EQ(Doc().Session().Options().address, (RobotAddress{127, 0, 0, 100}));
    EXPECT_EQ(Doc().Session().Options().pollIntervalMs, 10000);
    EXPECT_EQ(Doc().Session().Options().picture, PictureKind::Jpeg);
}

TEST_F(MonitorTest, PollingIntervalBoundsAreAccepted) {
    // Both ends of the range are valid, and blanks around the number are ignored.
    for (const char* interval : {"100", " 10000 "}) {
        m_messages.Clear();
        SetDialogRunner(AcceptConnectDialog(
            [interval](CConnectDlg& d) { d.PollingEdit()->setText(interval); }));
        // A document by itself is enough, since OnNewDocument runs the dialog. No "AIBO not found"
        // is expected here, although no simulator was started.
        CKorvaDoc document;
        EXPECT_TRUE(document.OnNewDocument()) << interval;
        EXPECT_TRUE(m_messages.Texts().isEmpty()) << interval;
    }
}

TEST_F(MonitorTest, GoodConnectionSavesTheAddressAndShowsTheConnectionLines) {
    StartSim();
    ASSERT_TRUE(StartMonitor());
    EXPECT_TRUE(m_messages.Texts().isEmpty()) << m_messages.Texts().join('|').toStdString();
    EXPECT_TRUE(Doc().Session().IsOpen());
    // The address is stored once the handshake has succeeded; the tests for refused connections
    // check that it is not stored otherwise.
    EXPECT_EQ(SavedAddress(), AddressText());
    // The third line is the place of the language title, which the next test fills from a voice
    // name file.
    EXPECT_EQ(LinesOf(View().EventLog()),
              (QStringList{"Connected to '" + AddressText() + "'", " memory stick ERF-210AW01E",
                           "Unknown Lang"}));
    // The connection lines are added without selecting them, so the list has no current row yet.
    EXPECT_EQ(View().EventLog()->currentRow(), -1);
    EXPECT_TRUE(View().IsPolling());
    // 200 is the dialog's own default: StartMonitor fills in the four address fields and leaves
    // the polling field alone.
    EXPECT_EQ(View().PollIntervalMs(), 200);
    EXPECT_EQ(m_app->MainFrame()->windowTitle(), "Untitled - Korvalis");
}

TEST_F(MonitorTest, LanguageTitleComesFromTheVoiceNameFileInTheCurrentFolder) {
    // The file must be there before StartMonitor, because the title is logged during the connect.
    // The section and key are in lower case here and in capitals in the About box test, and both
    // spellings have to be found.
    WriteVoiceNameFile("[vcmd_210aw01e]\ntitle = English (test)\n");
    StartSim();
    ASSERT_TRUE(StartMonitor());
    // value(2) gives an empty string when the log has fewer than three lines, so a short log fails
    // the comparison and does not index past the end.
    EXPECT_EQ(LinesOf(View().EventLog()).value(2), "English (test)");
}

TEST_F(MonitorTest, RefusedConnectionSaysSoAndSavesNothing) {
    // Planted so that the saved address differs from the one tried: StartMonitor types m_address
    // over whatever the dialog shows.
    WriteProfileString(QStringLiteral("Settings"), QStringLiteral("IPADDR"), "10.9.8.7");
    // Nothing listens on this fresh loopback address, so the connect is refused at once.
    ASSERT_TRUE(StartMonitor());
    EXPECT_EQ(m_messages.Texts(), QStringList{"AIBO not found"});
    EXPECT_FALSE(Doc().Session().IsOpen());
    EXPECT_EQ(SavedAddress(), "10.9.8.7");
    // The log ends with this line even when no link was ever open.
    EXPECT_EQ(LinesOf(View().EventLog()), QStringList{"disconnected"});
    EXPECT_FALSE(View().IsPolling());
}

TEST_F(MonitorTest, RefusedRobotSoftwareShowsItsMessagesInOrder) {
    // Each row departs from version 2.52 with stick type 1 in a single value, so its messages can
    // be put down to that value. Where a specific reason is shown it comes before the general
    // message; major version 3 gives just "AIBO not found".
    const struct {
        std::uint8_t major, minor, stickType;
        QStringList messages;
    } cases[] = {
        {2,
         51,
         1,
         {"Old Orvane version detected\nPlease upgrade to Halcyra 2.52",
          "AIBO is not running correct Orvane"}},
        {3, 52, 1, {"AIBO not found"}},
        {2,
         52,
         0,
         {"Ferrovel stick detected\nPlease use Tessrel instead",
          "AIBO is not running correct Orvane"}},
        {2, 52, 5, {"unknown stick type detected", "AIBO is not running correct Orvane"}},
    };
    StartSim();
    for (const auto& c : cases) {
        // The casts to int matter: a std::uint8_t would be streamed as a character, not as a
        // number.
        SCOPED_TRACE(testing::Message()
                     << int{c.major} << '.' << int{c.minor} << " stick " << int{c.stickType});
        // One simulator serves all the rows, so its greeting has to be changed before
        // StartMonitor, which does the handshake.
        m_sim->SetHello(c.major, c.minor, c.stickType, 0);
        m_messages.Clear();
        ASSERT_TRUE(StartMonitor());
        EXPECT_EQ(m_messages.Texts(), c.messages);
        EXPECT_FALSE(Doc().Session().IsOpen());
        EXPECT_EQ(SavedAddress(), "");
        EXPECT_EQ(LinesOf(View().EventLog()), QStringList{"disconnected"});
        EXPECT_FALSE(View().IsPolling());
        m_app.reset();
    }
}

TEST_F(MonitorTest, ConnectWhileConnectedDisconnectsBeforeTheDialog) {
    StartSim();
    ASSERT_TRUE(StartMonitor());
    ASSERT_TRUE(Doc().Session().IsOpen());

    // Both flags start with the value that fails the checks below, so a dialog that never ran
    // cannot pass unnoticed.
    bool openDuringDialog = true;
    bool pollingDuringDialog = true;
    QStringList logDuringDialog;
    SetDialogRunner([&](QDialog&) {
        openDuringDialog = Doc().Session().IsOpen();
        pollingDuringDialog = View().IsPolling();
        logDuringDialog = LinesOf(View().EventLog());
        return static_cast<int>(QDialog::Rejected);
    });
    Doc().OnConnect();
    EXPECT_FALSE(openDuringDialog);
    EXPECT_FALSE(pollingDuringDialog);
    // The whole log is compared: the lines of the old connection are gone and this one takes their
    // place.
    EXPECT_EQ(logDuringDialog, QStringList{"disconnected"});
    // Cancelled: the monitor stays disconnected.
    EXPECT_FALSE(Doc().Session().IsOpen());
    EXPECT_EQ(LinesOf(View().EventLog()), QStringList{"disconnected"});

    // No fill function is given, so the dialog is accepted with the address it opens with, and
    // that has to be the simulator's.
    SetDialogRunner(AcceptConnectDialog());
    Doc().OnConnect();
    EXPECT_TRUE(Doc().Session().IsOpen());
    EXPECT_TRUE(View().IsPolling());
    EXPECT_EQ(LinesOf(View().EventLog()).value(0), "Connected to '" + AddressText() + "'");
    // One connection from StartMonitor and one from the accepted dialog; the cancelled one adds
    // none.
    EXPECT_EQ(m_sim->ConnectionsServed(), 2);
}

TEST_F(MonitorTest, ConnectToRobotOnAnOpenLinkDoesNothing) {
    StartSim();
    ASSERT_TRUE(StartMonitor());
    // Drops what the first connect sent, so whatever is left afterwards would come from the second
    // call.
    m_sim->ClearReceived();
    Doc().ConnectToRobot();
    EXPECT_TRUE(m_sim->Received().empty());
    EXPECT_TRUE(m_messages.Texts().isEmpty());
    EXPECT_EQ(m_sim->ConnectionsServed(), 1);
}

// Here the camera tool is nowhere to be found (PATH holds only an empty folder): the monitor
// says so, after closing its link all the same.
TEST_F(MonitorTest, LaunchingTheCameraToolDisconnectsAndStopsPolling) {
    StartSim();
    ASSERT_TRUE(StartMonitor());
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(std::filesystem::current_path().string()));
    Doc().OnLaunchCamera();
    // Put back before the checks, because a failing ASSERT returns from the test at once and would
    // leave the changed PATH to the tests after it.
    qputenv("PATH", oldPath);
    EXPECT_FALSE(Doc().Session().IsOpen());
    EXPECT_EQ(LinesOf(View().EventLog()), QStringList{"disconnected"});
    EXPECT_FALSE(View().IsPolling());
    ASSERT_EQ(m_messages.Texts().size(), 1);
    // Just the start is compared, as the rest of the message depends on the folders searched.
    EXPECT_TRUE(
        m_messages.Texts()[0].startsWith("Cannot start Lumivor: no program named Lumivor in "))
        << m_messages.Texts()[0].toStdString();
    EXPECT_EQ(m_app->MainFrame()->LinkStatusBar()->StateText(), "disconnected");
}

TEST_F(MonitorTest, AboutWhileConnectedDisconnectsForTheBoxAndReconnectsAfter) {
    StartSim();
    ASSERT_TRUE(StartMonitor());
    bool openDuringBox = true;
    QString boxTitle;
    QStringList lines;
    SetDialogRunner([&](QDialog& dialog) {
        // The link's state has to be read inside the runner, the one moment at which the box is
        // up.
        openDuringBox = Doc().Session().IsOpen();
        boxTitle = dialog.windowTitle();
        for (const QLabel* label : dialog.findChildren<QLabel*>()) {
            lines << label->text();
        }
        return static_cast<int>(QDialog::Accepted);
    });
    m_app->OnAppAbout();
    EXPECT_EQ(boxTitle, "About Korvalis");
    EXPECT_TRUE(lines.contains(QStringLiteral("Version ") + korva::kVersion))
        << lines.join('|').toStdString();
    EXPECT_TRUE(lines.contains(QString::fromUtf8(kCopyrightLine)));
    EXPECT_TRUE(lines.contains(QString::fromUtf8(kLicenceLine)));
    EXPECT_FALSE(openDuringBox);
    EXPECT_TRUE(Doc().Session().IsOpen());
    EXPECT_TRUE(View().IsPolling());
    // The reconnect is a new connection, not the old one resumed, so the count goes from 1 to 2.
    EXPECT_EQ(m_sim->ConnectionsServed(), 2);

    // Disconnected, the box does not connect afterwards.
    Doc().Disconnect();
    // The same runner answers this second box, and the count staying at 2 shows that no connect
    // followed.
    m_app->OnAppAbout();
    EXPECT_FALSE(Doc().Session().IsOpen());
    EXPECT_EQ(m_sim->ConnectionsServed(), 2);
}

TEST_F(MonitorTest, ExitClosesTheLink) {
    StartSim();
    ASSERT_TRUE(StartMonitor());
    // Destroying the application is the exit here; no Disconnect comes before it, so the link has
    // to close on the way down.
    m_app.reset();
    // The simulator sees its client go and is ready for the next one.
    StartMonitor();
    EXPECT_TRUE(Doc().Session().IsOpen());
    EXPECT_EQ(m_sim->ConnectionsServed(), 2);
}
