/*
 * Swaps in a handler that records each message and later restores the one it replaced, so
 * recorders must nest.
 */
#include "tests/guisupport/MessageRecorder.h"

MessageRecorder::MessageRecorder() {
    m_previous = SetMessageHandler([this](const QString& text, MessageButtons buttons) {
        m_texts.append(text);
        return buttons == MessageButtons::YesNo ? m_answer : MessageAnswer::Ok;
    });
}

MessageRecorder::~MessageRecorder() {
    SetMessageHandler(std::move(m_previous));
}
