/*
 * Asks the user something and returns the answer, from the installed handler if there is one, else
 * from a modal QMessageBox. Caption, handler and count are process-wide and unlocked.
 */
#include "platform/MessageBox.h"

#include <QApplication>
#include <QMessageBox>

namespace {

QString s_caption;
MessageHandler s_handler;
int s_shown = 0;

}  // namespace

void SetMessageCaption(const QString& caption) {
    s_caption = caption;
}

QString MessageCaption() {
    return s_caption;
}

MessageAnswer ShowMessage(const QString& text, MessageButtons buttons, QWidget* parent) {
    // Counted before the handler is tried, so messages it answers are included.
    ++s_shown;
    if (s_handler) {
        return s_handler(text, buttons);
    }
    if (parent == nullptr) {
        parent = QApplication::activeWindow();
    }
    QMessageBox box(QMessageBox::Warning, s_caption, text, QMessageBox::NoButton, parent);
    if (buttons == MessageButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        // Any result other than Yes counts as No.
        return box.exec() == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return MessageAnswer::Ok;
}

int MessagesShown() {
    return s_shown;
}

MessageHandler SetMessageHandler(MessageHandler handler) {
    // Moving leaves s_handler unspecified, so it must be assigned right after.
    MessageHandler previous = std::move(s_handler);
    s_handler = std::move(handler);
    return previous;
}
