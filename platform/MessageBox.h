#pragma once
// Modal messages with the program's caption and an OK (or Yes/No) button. Tests install a
// handler so that nothing blocks and every text is recorded.

#include <QString>

#include <functional>

class QWidget;

enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

using MessageHandler = std::function<MessageAnswer(const QString& text, MessageButtons buttons)>;

// The caption of every message box of this program.
void SetMessageCaption(const QString& caption);
[[nodiscard]] QString MessageCaption();

// Shows the message modally (warning icon) and returns the answer.
MessageAnswer ShowMessage(const QString& text, MessageButtons buttons = MessageButtons::Ok,
                          QWidget* parent = nullptr);

// How many messages this process has asked to show (recorded ones included).
[[nodiscard]] int MessagesShown();

// Replaces the modal box; an empty handler restores it. Returns the previous handler.
MessageHandler SetMessageHandler(MessageHandler handler);
