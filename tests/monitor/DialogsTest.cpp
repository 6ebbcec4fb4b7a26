// Guards the About box's line about the voice name file, and the connection dialog's linked
// address boxes and its "Video Codec" frame.
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <filesystem>

#include "KorvaBuildInfo.h"
#include "monitor/ui/AboutDlg.h"
#include "platform/DialogGroupBox.h"
#include "tests/monitor/MonitorFixture.h"

namespace {

// Builds a new box on each call, so a file written or removed in between is noticed. A missing
// label gives "<no line>", which fails the comparison readably where a null pointer would crash.
QString VoiceNameLine() {
    CAboutDlg about;
    const auto* line = about.findChild<QLabel*>(QStringLiteral("voiceNameFile"));
    return line != nullptr ? line->toolTip() : QStringLiteral("<no line>");
}

}  // namespace

TEST_F(MonitorTest, AboutBoxNamesTheVoiceNameFileInUseOrSaysNoneWasFound) {
    WriteVoiceNameFile("[VCMD_210AW01E]\nTITLE=English\n");
    EXPECT_EQ(VoiceNameLine(),
              "Voice names: " + QFileInfo(QStringLiteral("KORVADAT.INI")).absoluteFilePath());

    // The relative names work because the fixture makes the test's own folder the current one.
    std::filesystem::remove("KORVADAT.INI");
    const std::filesystem::path installed =
        std::filesystem::path(korva::kInstalledDataDir) / "KORVADAT.INI";
    // An installed file would be found in place of the removed one, so the last check cannot hold
    // on such a machine.
    if (std::filesystem::exists(installed)) {
        GTEST_SKIP() << "an installed copy provides " << installed;
    }
    EXPECT_EQ(VoiceNameLine(), "Voice names: no KORVADAT.INI found");
}

TEST_F(MonitorTest, ConnectDialogAddressBoxesTakeAPastedAddressAndDotsMoveOn) {
    CConnectDlg dialog;
    dialog.LoadControls();
    dialog.show();
    // A widget has the keyboard focus only in the active window, and hasFocus() below depends on
    // that.
    QApplication::setActiveWindow(&dialog);
    dialog.AddressEdit(0)->setFocus();
    dialog.AddressEdit(0)->selectAll();
    QGuiApplication::clipboard()->setText(QStringLiteral("192.168.0.7"));
    QTest::keySequence(dialog.AddressEdit(0), QKeySequence::Paste);
    // SaveControls carries the fields' text into m_address, so it has to run before each
    // comparison.
    ASSERT_TRUE(dialog.SaveControls());
    EXPECT_EQ(dialog.m_address, (std::array<int, 4>{192, 168, 0, 7}));

    dialog.AddressEdit(2)->setFocus();
    dialog.AddressEdit(2)->selectAll();
    // The 1 replaces the selected 0 and the dot moves on. The last field holds 7 and is not
    // selected by the test, so the move has to select it for the 9 to give 9 and not 79 or 97.
    QTest::keyClicks(dialog.AddressEdit(2), "1.");
    EXPECT_TRUE(dialog.AddressEdit(3)->hasFocus());
    QTest::keyClicks(dialog.AddressEdit(3), "9");
    ASSERT_TRUE(dialog.SaveControls());
    EXPECT_EQ(dialog.m_address, (std::array<int, 4>{192, 168, 1, 9}));
}

TEST_F(MonitorTest, ConnectDialogCodecButtonsStandInsideTheirFrame) {
    CConnectDlg dialog;
    const auto* group = dialog.findChild<CDialogGroupBox*>(QStringLiteral("codecGroup"));
    ASSERT_NE(group, nullptr);
    // Moves the frame from the group's own coordinates into those of its parent, then takes one
    // pixel off each side, so a button lying on the frame line fails.
    const QRect inside = group->FrameRect().translated(group->pos()).adjusted(1, 1, -1, -1);
    for (int i = 0; i < 2; ++i) {
        const QRect button = dialog.CodecButton(i)->geometry();
        EXPECT_TRUE(inside.contains(button)) << i;
    }
}
