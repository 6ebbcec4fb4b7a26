// Guards Lumivor's linked address boxes and its "Type" frame around the picture-kind buttons.
#include <QApplication>
#include <QClipboard>
#include <QRadioButton>
#include <QTest>

#include "platform/DialogGroupBox.h"
#include "tests/camtool/DialogFixture.h"

TEST_F(LumivorDialogTest, APastedAddressFillsTheFourBoxesAndADotMovesOn) {
    Dialog().show();
    // Qt gives keyboard focus only within the active window, and the hasFocus check below depends
    // on it.
    QApplication::setActiveWindow(&Dialog());
    Edit("addressBox1")->setFocus();
    Edit("addressBox1")->selectAll();
    QApplication::clipboard()->setText(QStringLiteral("172.16.5.9"));
    QTest::keySequence(Edit("addressBox1"), QKeySequence::Paste);
    CameraSetup setup;
    RobotAddress address{};
    ASSERT_TRUE(Dialog().BuildSetup(setup, address));
    EXPECT_EQ(address, (RobotAddress{172, 16, 5, 9}));

    Edit("addressBox2")->setFocus();
    Edit("addressBox2")->selectAll();
    // The 17 replaces the selected 16, and the dot moves on to the third box. Its 5 from the paste
    // is then selected, so further typing would replace it.
    QTest::keyClicks(Edit("addressBox2"), "17.");
    EXPECT_TRUE(Edit("addressBox3")->hasFocus());
    EXPECT_EQ(Edit("addressBox3")->selectedText(), "5");
}

TEST_F(LumivorDialogTest, TheTypeButtonsStandInsideTheirFrameClearOfItsTitle) {
    const auto* group = Dialog().findChild<CDialogGroupBox*>(QStringLiteral("typeGroup"));
    ASSERT_NE(group, nullptr);
    // Moved by the group's position, the frame is in its parent's coordinates, as geometry() is.
    // Taking one pixel off each side makes a button on the border line fail.
    const QRect inside = group->FrameRect().translated(group->pos()).adjusted(1, 1, -1, -1);
    for (const char* id : {"jpegKind", "yuv10Kind"}) {
        EXPECT_TRUE(inside.contains(Control<QRadioButton>(id)->geometry())) << id;
    }
}
