/*
 * Shows the state of the robot link as a row of text labels in the status bar. The constructor
 * makes the labels through AddField, and each setter replaces the text of one label, which the
 * matching getter reads back. The texts arrive ready to show; nothing is computed here.
 */
#include "monitor/LinkStatusBar.h"

#include <QLabel>

CLinkStatusBar::CLinkStatusBar(QWidget* parent) : QStatusBar(parent) {
    setObjectName(QStringLiteral("linkStatusBar"));
    setSizeGripEnabled(false);
    // The order of these calls is the order on screen from left to right. The state has the only
    // stretch, so it takes the spare width.
    m_address = AddField("statusAddress", 0);
    m_state = AddField("statusState", 1);
    m_recording = AddField("statusRecording", 0);
    m_recording->hide();
    m_transfer = AddField("statusTransfer", 0);
    m_records = AddField("statusRecords", 0);
    m_replyAge = AddField("statusReplyAge", 0);
}

QLabel* CLinkStatusBar::AddField(const char* name, int stretch) {
    auto* label = new QLabel(this);
    label->setObjectName(QString::fromLatin1(name));
    // Keeps characters such as "<" in a text from being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setContentsMargins(4, 0, 4, 0);
    addPermanentWidget(label, stretch);
    return label;
}

void CLinkStatusBar::SetAddress(const QString& text) {
    m_address->setText(text);
}

void CLinkStatusBar::SetState(const QString& text) {
    m_state->setText(text);
    m_state->setToolTip(text);  // a long reason may not fit
}

void CLinkStatusBar::SetTransfer(const QString& text) {
    m_transfer->setText(text);
}

void CLinkStatusBar::SetRecords(const QString& text) {
    m_records->setText(text);
}

void CLinkStatusBar::SetReplyAge(const QString& text) {
    m_replyAge->setText(text);
}

void CLinkStatusBar::SetRecording(const QString& text) {
    m_recording->setText(text);
    // An empty text takes the field off the bar, which is also how it starts.
    m_recording->setVisible(!text.isEmpty());
}

QString CLinkStatusBar::RecordingText() const {
    return m_recording->text();
}

QString CLinkStatusBar::AddressText() const {
    return m_address->text();
}

QString CLinkStatusBar::StateText() const {
    return m_state->text();
}

QString CLinkStatusBar::TransferText() const {
    return m_transfer->text();
}

QString CLinkStatusBar::RecordsText() const {
    return m_records->text();
}

QString CLinkStatusBar::ReplyAgeText() const {
    return m_replyAge->text();
}
