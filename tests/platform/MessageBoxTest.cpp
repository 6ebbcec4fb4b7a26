// Guards the message-box layer: the program's caption, Yes/No answers, the test recorder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "platform/MessageBox.h"
#include "tests/guisupport/MessageRecorder.h"

namespace {

// Checks ShowMessage twice: with a real modal box that the test clicks, and with a recorder that
// answers in its place.
TEST(MessageBox, ShowsAModalBoxWithTheProgramsCaption) {
    SetMessageCaption("AIBO Korvalis!");
    QString caption;
    QString text;
    // Queued before ShowMessage, which does not return until the box is answered. The timer fires
    // in the box's own event loop, and the click on No ends it.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        caption = box->windowTitle();
        text = box->text();
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(ShowMessage("File exists, replace ?", MessageButtons::YesNo), MessageAnswer::No);
    EXPECT_EQ(caption, "AIBO Korvalis!");
    EXPECT_EQ(text, "File exists, replace ?");
}

TEST(MessageBox, RecorderKeepsTextsInOrderAndAnswersQuestions) {
    MessageRecorder recorder;
    EXPECT_EQ(ShowMessage("first"), MessageAnswer::Ok);
    // Applies to the Yes/No question that follows; the plain message before it was answered with
    // Ok.
    recorder.AnswerQuestionsWith(MessageAnswer::No);
    EXPECT_EQ(ShowMessage("second", MessageButtons::YesNo), MessageAnswer::No);
    EXPECT_EQ(recorder.Texts(), (QStringList{"first", "second"}));
}

}  // namespace
