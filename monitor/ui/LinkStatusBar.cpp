#include "monitor/ui/LinkStatusBar.h"

#include "monitor/ui/ElidingLabel.h"

CLinkStatusBar::CLinkStatusBar(QWidget* parent) : QStatusBar(parent) {
    setObjectName(QStringLiteral("linkStatusBar"));
    setSizeGripEnabled(false);
    m_address = AddField("statusAddress", 0);
    m_state = AddField("statusState", 1);
    m_recording = AddField("statusRecording", 0);
    m_recording->hide();
    m_live = AddField("statusLive", 0);
    m_live->hide();
    m_transfer = AddField("statusTransfer", 0);
    m_records = AddField("statusRecords", 0);
    m_replyAge = AddField("statusReplyAge", 0);
}

CElidingLabel* CLinkStatusBar::AddField(const char* name, int stretch) {
    auto* label = new CElidingLabel(stretch > 0, this);
    label->setObjectName(QString::fromLatin1(name));
    label->setContentsMargins(4, 0, 4, 0);
    addPermanentWidget(label, stretch);
    return label;
}

void CLinkStatusBar::SetAddress(const QString& text) {
    m_address->SetFullText(text);
}

void CLinkStatusBar::SetState(const QString& text) {
    m_state->SetFullText(text);
}

void CLinkStatusBar::SetTransfer(const QString& text) {
    m_transfer->SetFullText(text);
}

void CLinkStatusBar::SetRecords(const QString& text) {
    m_records->SetFullText(text);
}

void CLinkStatusBar::SetReplyAge(const QString& text) {
    m_replyAge->SetFullText(text);
}

void CLinkStatusBar::SetRecording(const QString& text) {
    m_recording->SetFullText(text);
    m_recording->setVisible(!text.isEmpty());
}

void CLinkStatusBar::SetLive(const QString& text) {
    m_live->SetFullText(text);
    m_live->setVisible(!text.isEmpty());
}

QString CLinkStatusBar::LiveText() const {
    return m_live->FullText();
}

QString CLinkStatusBar::RecordingText() const {
    return m_recording->FullText();
}

QString CLinkStatusBar::AddressText() const {
    return m_address->FullText();
}

QString CLinkStatusBar::StateText() const {
    return m_state->FullText();
}

QString CLinkStatusBar::TransferText() const {
    return m_transfer->FullText();
}

QString CLinkStatusBar::RecordsText() const {
    return m_records->FullText();
}

QString CLinkStatusBar::ReplyAgeText() const {
    return m_replyAge->FullText();
}
