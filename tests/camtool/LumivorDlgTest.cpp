// Guards Lumivor's dialog: defaults and the stored address, the data exchange with its range
// prompt, the version rule and its messages, the About button, the AVI file's proposed name and
// Browse, and the choices remembered from one start to the next.
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QWindow>

#include <functional>

#include "KorvaBuildInfo.h"
#include "camtool/AviFileName.h"
#include "platform/VersionText.h"
#include "tests/camtool/DialogFixture.h"

#include <unistd.h>

namespace {

// Drives the dialog as a user would, by setting controls, clicking buttons and sending mouse
// presses, then checks the controls, the recorded messages and the profile. Tests that need a
// robot start a simulator through the fixture and look at its connection count or at the link.
// Remembered values are tested by writing the profile or dismissing the dialog, dropping it with
// m_dialog.reset() and reading the controls again, which reaches a freshly built dialog. Modal
// windows block the call that opens them, so a zero-delay timer set beforehand answers or closes
// them from inside their event loop.
struct StoredAddressCase {
    const char* stored;
    const char* shown[4];
};

TEST_F(LumivorDialogTest, TheStoredAddressFillsTheEditsWhenItHasFourNumbers) {
    const StoredAddressCase cases[] = {
        {"", {"10", "0", "1", "100"}},          {"192.168.0.300", {"192", "168", "0", "44"}},
        {"192.168.0", {"10", "0", "1", "100"}}, {"127.0.0.1", {"127", "0", "0", "1"}},
        {"nonsense", {"10", "0", "1", "100"}},
    };
    for (const StoredAddressCase& c : cases) {
        WriteProfileString("Settings", "IPADDR", c.stored);
        m_dialog.reset();
        const char* ids[] = {"addressBox1", "addressBox2", "addressBox3", "addressBox4"};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(Edit(ids[i])->text(), c.shown[i]) << c.stored << " edit " << ids[i];
        }
    }
}

TEST_F(LumivorDialogTest, StartsWithTheDefaultChoices) {
    EXPECT_EQ(Dialog().windowTitle(), "Lumivor");
    EXPECT_TRUE(Control<QRadioButton>("colourNone")->isChecked()) << "colour None";
    EXPECT_TRUE(Control<QRadioButton>("yuv10Kind")->isChecked()) << "YUV10";
    EXPECT_TRUE(Control<QCheckBox>("aspectRatioCheck")->isChecked()) << "aspect ratio";
    EXPECT_TRUE(Control<QCheckBox>("audioCheck")->isChecked()) << "audio";
    // A time-stamped name in the videos folder, which is made when missing.
    const QString videos = QString::fromStdString(m_dir) + "/Videos";
    EXPECT_TRUE(QDir(videos).exists());
    // The folder is escaped because a path can hold characters that mean something in a pattern,
    // such as the dot. After it come an eight-digit date starting with 20, a dash and a six-digit
    // time.
    EXPECT_TRUE(QRegularExpression("^" + QRegularExpression::escape(videos) +
                                   "/Lumivor-20\\d{6}-\\d{6}\\.avi$")
                    .match(Edit("aviFileName")->text())
                    .hasMatch())
        << Edit("aviFileName")->text().toStdString();
    EXPECT_TRUE(Control<QPushButton>("previewButton")->isDefault()) << "Enter starts the preview";
    EXPECT_FALSE(Dialog().windowIcon().isNull());
    // Controls stand left to right in the address's order.
    EXPECT_LT(Edit("addressBox1")->x(), Edit("addressBox2")->x());
    EXPECT_LT(Edit("addressBox2")->x(), Edit("addressBox3")->x());
    EXPECT_LT(Edit("addressBox3")->x(), Edit("addressBox4")->x());
}

TEST_F(LumivorDialogTest, TheSetupFollowsTheChoices) {
    Control<QRadioButton>("colourSide")->setChecked(true);
    Control<QRadioButton>("jpegKind")->setChecked(true);
    Control<QCheckBox>("audioCheck")->setChecked(false);
    // Spaces around a number are accepted. The other three edits keep the default address, so 7 is
    // followed by 0, 1 and 100.
    Edit("addressBox1")->setText(" 7 ");
    CameraSetup setup;
    RobotAddress address{};
    ASSERT_TRUE(Dialog().BuildSetup(setup, address));
    EXPECT_EQ(address, (RobotAddress{7, 0, 1, 100}));
    EXPECT_EQ(setup.colourMode, ColourMode::Side);
    EXPECT_EQ(setup.pictureKind, PictureKind::Jpeg);
    EXPECT_FALSE(setup.audio);
    EXPECT_EQ(setup.displayWidth, 268);
    EXPECT_EQ(setup.displayHeight, 144);
    EXPECT_EQ(setup.recordingRate, 480);
    EXPECT_TRUE(m_messages.Texts().isEmpty());
}

TEST_F(LumivorDialogTest, AnAddressByteOutOfRangePromptsAndConnectsNowhere) {
    StartSim();
    Edit("addressBox4")->setText("256");
    Control<QPushButton>("previewButton")->click();
    // The first text comes from the range check and the second from the command that gave up;
    // BuildSetup on its own leaves one message, as the next test shows.
    EXPECT_EQ(m_messages.Texts(),
              (QStringList{"Please enter an integer between 0 and 255.", "Invalid data entered"}));
    EXPECT_EQ(Dialog().focusWidget(), Edit("addressBox4"));
    EXPECT_EQ(m_sim->ConnectionsServed(), 0);
}

TEST_F(LumivorDialogTest, TheThirdByteIsCheckedFirst) {
    // The texts are one above the range, one below it, no number at all, and a number with a
    // letter after it. Both edits get the same bad text, so a single message with the focus in the
    // third edit shows which was checked first and that checking stopped there.
    const struct { const char* text; } bad[] = {{"256"}, {"-1"}, {""}, {"1x"}};
    for (const auto& b : bad) {
        m_messages.Clear();
        Edit("addressBox1")->setText(b.text);
        Edit("addressBox3")->setText(b.text);
        CameraSetup setup;
        RobotAddress address{};
        EXPECT_FALSE(Dialog().BuildSetup(setup, address)) << b.text;
        EXPECT_EQ(m_messages.Texts().size(), 1) << b.text;
        EXPECT_EQ(Dialog().focusWidget(), Edit("addressBox3")) << b.text;
    }
}

// One version the simulator announces, and what the attempt leaves behind. The rule works on major
// * 100 + minor, so 2.52 counts as 252 and 2.100 as 300. The accepted flag covers both the result
// and the open link; messages holds the exact texts in order.
struct VersionCase {
    std::uint8_t major;
    std::uint8_t minor;
    bool accepted;
    bool addressSaved;
    QStringList messages;
};

TEST_F(LumivorDialogTest, OnlyVersions252To299Connect) {
    const QString old = kMessageOldVersion;
    const VersionCase cases[] = {
        {2, 51, false, true, {old}}, {2, 52, true, true, {}},
        {2, 99, true, true, {}},     {2, 100, false, true, {old}},  // 300
        {3, 0, false, false, {}},  // the link's own hello check refuses it
    };
    StartSim();
    for (const VersionCase& c : cases) {
        const QString version = QString("%1.%2").arg(c.major).arg(c.minor);
        // The stored address and the messages are emptied first, or what an earlier case left
        // could pass for this one's result.
        WriteProfileString("Settings", "IPADDR", "");
        m_messages.Clear();
        m_sim->SetHello(c.major, c.minor, 1, 0);
        CameraSetup setup;
        RobotAddress address{};
        ASSERT_TRUE(Dialog().BuildSetup(setup, address));
        EXPECT_EQ(Dialog().ConnectRobot(address), c.accepted) << version.toStdString();
        EXPECT_EQ(Dialog().Session().Link().IsOpen(), c.accepted) << version.toStdString();
        EXPECT_EQ(m_messages.Texts(), c.messages) << version.toStdString();
        // The address is stored once the hello has been accepted, whatever the version rule says:
        // 2.51 is turned away and still leaves its address, while 3.0 fails at the hello and
        // leaves the profile empty.
        EXPECT_EQ(ReadProfileString("Settings", "IPADDR"),
                  c.addressSaved ? QString::fromStdString(DottedText(m_sim.address)) : "")
            << version.toStdString();
        Dialog().DisconnectRobot();
    }
}

TEST_F(LumivorDialogTest, ARefusedVersionShowsBothMessagesFromACommand) {
    SimOptions old;
    old.minor = 51;
    StartSim(old);
    Control<QPushButton>("testLanButton")->click();
    EXPECT_EQ(m_messages.Texts(), (QStringList{kMessageOldVersion, "Failed to connect"}));
    EXPECT_FALSE(Dialog().Session().Link().IsOpen());
    EXPECT_EQ(Dialog().Ui().StatusWindow(), nullptr);
}

// The title of the modal window `action` opens, which is then closed; empty when none opens.
QString ModalTitleOpenedBy(const std::function<void()>& action) {
    QString seen;
    const QObject scope;
    // The timer is queued before the action because a modal window keeps action() from returning;
    // the window's own event loop then fires the timer. If nothing opens, the processEvents call
    // below fires it and the title stays empty. The scope object is declared after seen and so is
    // destroyed first, which cancels a timer still pending before it could write to a dead string.
    QTimer::singleShot(0, &scope, [&seen] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            seen = box->windowTitle();
            box->close();
        }
    });
    action();
    QApplication::processEvents();
    return seen;
}

// About has a place in sight, a button of the dialog's own, clear of every other control.
TEST_F(LumivorDialogTest, TheAboutButtonIsInSightAndOpensTheAboutBox) {
    auto* about = Control<QPushButton>("aboutButton");
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->text(), "&About...");
    EXPECT_TRUE(about->isVisible());
    EXPECT_TRUE(Dialog().rect().contains(about->geometry()));
    for (QWidget* other : Dialog().findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (other != about && other->isVisible()) {
            EXPECT_FALSE(other->geometry().intersects(about->geometry()))
                << other->objectName().toStdString();
        }
    }
    EXPECT_EQ(ModalTitleOpenedBy([about] { about->click(); }), "About Lumivor");
}

// A right press is a stop gesture: the dialog opens no menu of its own for it, and during a
// loop no control's menu opens to take the clicks that follow, while the press stops the loop.
TEST_F(LumivorDialogTest, ARightPressOpensNoMenuAndStillStopsALoop) {
    QWindow* window = Dialog().windowHandle();
    ASSERT_NE(window, nullptr);
    auto* about = Control<QPushButton>("aboutButton");
    // One button height above the top of the About button lies bare dialog, which the childAt
    // check confirms; a press on a control would test that control's menu instead.
    const QPoint background(about->geometry().center().x(), about->y() - about->height());
    ASSERT_EQ(Dialog().childAt(background), nullptr);
    bool menuOpened = false;
    const QObject scope;
    QTimer::singleShot(0, &scope, [&menuOpened] {
        if (QWidget* menu = QApplication::activePopupWidget()) {
            menuOpened = true;
            menu->close();
        }
    });
    QTest::mousePress(window, Qt::RightButton, {}, background);
    QApplication::processEvents();
    QTest::mouseRelease(window, Qt::RightButton, {}, background);
    EXPECT_FALSE(menuOpened) << "the dialog has a menu of its own";

    StartSim();
    QLineEdit* edit = Edit("aviFileName");
    const QPoint onEdit = edit->geometry().center();
    int passes = 0;
    // The press in pass 5 lands on an edit, which by Qt's default would open its own menu. A count
    // still at 5 afterwards means that no sixth pass began. Past 500 the stop key ends a loop that
    // would otherwise keep click() from returning.
    Dialog().SetPassHook([&] {
        ++passes;
        if (passes == 5) {
            QTest::mousePress(window, Qt::RightButton, {}, onEdit);
        } else if (passes > 500) {
            HoldStopKey();  // the press did not stop it: end the test all the same
        }
    });
    Control<QPushButton>("testLanButton")->click();
    Dialog().SetPassHook({});
    QWidget* popup = QApplication::activePopupWidget();
    EXPECT_EQ(popup, nullptr) << "a menu took the press";
    if (popup != nullptr) {
        popup->close();
    }
    QTest::mouseRelease(window, Qt::RightButton, {}, onEdit);
    EXPECT_EQ(passes, 5) << "the right press did not stop the loop";
    EXPECT_FALSE(Dialog().CommandRunning());
}

TEST_F(LumivorDialogTest, OnlyTheAboutCommandIdOpensTheAboutBox) {
    struct Case {
        int id;
        bool opens;
    };
    // The low four bits of the id do not count: 17 and 31 both reduce to 16 and open the box,
    // while 32 and 0 do not.
    for (const Case c :
         {Case{16, true}, Case{17, true}, Case{31, true}, Case{32, false}, Case{0, false}}) {
        QString seen;
        QString text;
        QString more;
        const QObject scope;
        QTimer::singleShot(0, &scope, [&seen, &text, &more] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                seen = box->windowTitle();
                if (auto* message = qobject_cast<QMessageBox*>(box)) {
                    text = message->text();
                    more = message->informativeText();
                }
                box->close();
            }
        });
        Dialog().OnSysCommand(c.id);
        QApplication::processEvents();
        EXPECT_EQ(seen == "About Lumivor", c.opens) << c.id;
        if (c.opens) {
            EXPECT_EQ(text, QStringLiteral("Lumivor Version ") + korva::kVersion);
            EXPECT_EQ(more, QStringLiteral("%1\n%2").arg(kCopyrightLine, kLicenceLine));
        }
    }
}

TEST_F(LumivorDialogTest, TheChoicesAreRememberedForTheNextStart) {
    Control<QRadioButton>("jpegKind")->setChecked(true);
    Control<QRadioButton>("colourBorder")->setChecked(true);
    Control<QCheckBox>("aspectRatioCheck")->setChecked(false);
    Control<QCheckBox>("audioCheck")->setChecked(false);
    Dialog().reject();  // Escape or the close box
    m_dialog.reset();
    EXPECT_TRUE(Control<QRadioButton>("jpegKind")->isChecked());
    EXPECT_TRUE(Control<QRadioButton>("colourBorder")->isChecked());
    EXPECT_FALSE(Control<QCheckBox>("aspectRatioCheck")->isChecked());
    EXPECT_FALSE(Control<QCheckBox>("audioCheck")->isChecked());

    // A hand-edited profile value out of range is ignored, not obeyed.
    WriteProfileString("Settings", "ColorMode", "7");
    WriteProfileString("Settings", "PictureKind", "x");
    m_dialog.reset();
    // The last choices were the border and JPEG, so finding None and YUV10 shows that a bad value
    // falls back to the defaults and does not keep what was chosen before.
    EXPECT_TRUE(Control<QRadioButton>("colourNone")->isChecked());
    EXPECT_TRUE(Control<QRadioButton>("yuv10Kind")->isChecked());
}

TEST_F(LumivorDialogTest, AnAddressGivenAtStartReplacesTheStoredOne) {
    WriteProfileString("Settings", "IPADDR", "10.0.1.9");
    Dialog().SetAddress({192, 168, 4, 20});
    const char* ids[] = {"addressBox1", "addressBox2", "addressBox3", "addressBox4"};
    const char* shown[] = {"192", "168", "4", "20"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Edit(ids[i])->text(), shown[i]);
    }
}

TEST_F(LumivorDialogTest, BrowseChoosesTheFileAndItsFolderIsRemembered) {
    const QString folder = QString::fromStdString(m_dir) + "/elsewhere";
    ASSERT_TRUE(QDir().mkpath(folder));
    auto* browse = Control<QPushButton>("browseButton");
    ASSERT_NE(browse, nullptr);
    EXPECT_EQ(browse->text(), "Browse...");
    // Answers the save dialog once it is up: a name without extension gets ".avi".
    QTimer::singleShot(0, &Dialog(), [folder] {
        auto* chooser = QApplication::activeModalWidget();
        auto* dialog = qobject_cast<QFileDialog*>(chooser);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_TRUE(dialog->nameFilters().join(";").contains("*.avi"));
        dialog->selectFile(folder + "/garden");
        // accept() is protected in QFileDialog but public in QDialog; the cast gets past that, and
        // the virtual call still runs the file dialog's own version.
        static_cast<QDialog*>(dialog)->accept();  // as the Save button does
    });
    browse->click();
    EXPECT_EQ(Edit("aviFileName")->text(), folder + "/garden.avi");

    // Cancel keeps the name.
    QTimer::singleShot(0, &Dialog(), [] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            dialog->reject();
        }
    });
    browse->click();
    EXPECT_EQ(Edit("aviFileName")->text(), folder + "/garden.avi");

    m_dialog.reset();
    EXPECT_TRUE(Edit("aviFileName")->text().startsWith(folder + "/Lumivor-"))
        << Edit("aviFileName")->text().toStdString();
}

TEST(AviFileName, AnExistingNameGetsANumber) {
    // The process id keeps runs side by side apart; a file left by another run would turn the
    // first name into a numbered one.
    const QString folder = QDir::tempPath() + "/lumivor-name-" + QString::number(::getpid());
    ASSERT_TRUE(QDir().mkpath(folder));
    // A fixed moment gives both calls the same stamp, 20260304-050607, so the second name can
    // differ only by its number.
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7));
    const QString first = TimeStampedAviName(folder, when);
    EXPECT_EQ(first, folder + "/Lumivor-20260304-050607.avi");
    // An empty file is enough, since its existence is what makes the name taken. Numbering starts
    // at 2, the unnumbered file being the first.
    QFile(first).open(QIODevice::WriteOnly);
    EXPECT_EQ(TimeStampedAviName(folder, when), folder + "/Lumivor-20260304-050607-2.avi");
    QDir(folder).removeRecursively();
}

}  // namespace
