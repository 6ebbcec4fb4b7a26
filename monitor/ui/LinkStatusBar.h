#pragma once
// The status bar under the form: the robot's address and port, the link's state (with the
// reason of a failure or the reconnection's progress), pictures and kilobytes a second, event
// records a second with the lost ones, and the age of the last good reply. A text too long
// for its field ends in "…" and shows whole in the field's tooltip; no text widens the window.

#include <QStatusBar>

class CElidingLabel;

class CLinkStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit CLinkStatusBar(QWidget* parent = nullptr);

    void SetAddress(const QString& text);
    void SetState(const QString& text);
    void SetTransfer(const QString& text);
    void SetRecords(const QString& text);
    void SetReplyAge(const QString& text);
    // Shown only while a session is recorded.
    void SetRecording(const QString& text);
    // Shown only while the session is shared live.
    void SetLive(const QString& text);

    [[nodiscard]] QString AddressText() const;
    [[nodiscard]] QString StateText() const;
    [[nodiscard]] QString TransferText() const;
    [[nodiscard]] QString RecordsText() const;
    [[nodiscard]] QString ReplyAgeText() const;
    [[nodiscard]] QString RecordingText() const;
    [[nodiscard]] QString LiveText() const;

private:
    CElidingLabel* AddField(const char* name, int stretch);

    CElidingLabel* m_address = nullptr;
    CElidingLabel* m_state = nullptr;
    CElidingLabel* m_transfer = nullptr;
    CElidingLabel* m_records = nullptr;
    CElidingLabel* m_replyAge = nullptr;
    CElidingLabel* m_recording = nullptr;
    CElidingLabel* m_live = nullptr;
};
