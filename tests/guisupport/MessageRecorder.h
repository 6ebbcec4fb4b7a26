#pragma once
// While alive, message boxes are recorded instead of shown, and answered without waiting.

#include <QStringList>

#include "platform/MessageBox.h"

class MessageRecorder {
public:
    MessageRecorder();
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    [[nodiscard]] const QStringList& Texts() const { return m_texts; }
    void Clear() { m_texts.clear(); }
    // The answer given to Yes/No questions (Yes unless told otherwise).
    void AnswerQuestionsWith(MessageAnswer answer) { m_answer = answer; }

private:
    QStringList m_texts;
    MessageAnswer m_answer = MessageAnswer::Yes;
    MessageHandler m_previous;
};
