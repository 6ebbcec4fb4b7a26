// Guards the stop-key state: Escape or a mouse button held down, input swallowed during loops.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "platform/InputState.h"

namespace {

// Sends key and mouse events to a line edit and checks what InputState makes of them. Install
// comes first in each test, and every press is matched by a release, because the state belongs to
// no object a test could discard. BeginLoop and EndLoop enclose a stretch in which typed keys are
// kept from the widget and a stop is remembered.
TEST(InputState, EscapeHeldDownIsAStopRequestUntilReleased) {
    InputState::Install();
    QLineEdit edit;
    edit.show();
    EXPECT_FALSE(InputState::StopKeysDown());
    QTest::keyPress(&edit, Qt::Key_Escape);
    EXPECT_TRUE(InputState::StopKeysDown());
    QTest::keyRelease(&edit, Qt::Key_Escape);
    EXPECT_FALSE(InputState::StopKeysDown());
}

TEST(InputState, MouseButtonsHeldDownAreStopRequests) {
    InputState::Install();
    QLineEdit edit;
    edit.show();
    QTest::mousePress(&edit, Qt::LeftButton);
    EXPECT_TRUE(InputState::StopKeysDown());
    QTest::mouseRelease(&edit, Qt::LeftButton);
    EXPECT_FALSE(InputState::StopKeysDown());
    QTest::mousePress(&edit, Qt::RightButton);
    EXPECT_TRUE(InputState::StopKeysDown());
    QTest::mouseRelease(&edit, Qt::RightButton);
    EXPECT_FALSE(InputState::StopKeysDown());
}

TEST(InputState, KeysTypedDuringALoopNeverReachTheWindows) {
    InputState::Install();
    QLineEdit edit;
    edit.show();
    QTest::keyClicks(&edit, "ab");
    InputState::BeginLoop();
    QTest::keyClicks(&edit, "cd");
    // Pumped before EndLoop, so that events still waiting are handled while the loop is on and not
    // delivered after it.
    InputState::PumpEvents();
    InputState::EndLoop();
    QTest::keyClicks(&edit, "e");
    EXPECT_EQ(edit.text(), "abe");
}

TEST(InputState, AStopPressedAndLetGoDuringALoopIsRememberedUntilTheNextLoop) {
    InputState::Install();
    QLineEdit edit;
    edit.show();
    QTest::keyClick(&edit, Qt::Key_Escape);  // before the loop: not its stop
    InputState::BeginLoop();
    EXPECT_FALSE(InputState::StopPressedSinceBeginLoop());
    QTest::mouseClick(&edit, Qt::LeftButton);
    // The click is already over: nothing is held now, yet the press made since BeginLoop still
    // counts.
    EXPECT_FALSE(InputState::StopKeysDown());
    EXPECT_TRUE(InputState::StopPressedSinceBeginLoop());
    InputState::EndLoop();
    // Beginning again forgets the click of the loop before.
    InputState::BeginLoop();
    QTest::keyClicks(&edit, "x");
    EXPECT_FALSE(InputState::StopPressedSinceBeginLoop()) << "a plain key is no stop";
    QTest::keyClick(&edit, Qt::Key_Escape);
    EXPECT_TRUE(InputState::StopPressedSinceBeginLoop());
    InputState::EndLoop();
}

}  // namespace
