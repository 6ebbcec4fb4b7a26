#pragma once
// The monitor's document: the glue between the monitor's session (the link, its options and
// what the robot told) and the windows: dialogs, message boxes, the searching window, the title
// and the views. Every change of the connection reaches the view as update hint 1.

#include <QObject>
#include <QString>

#include "monitor/core/MonitorSession.h"

inline constexpr int kHintConnectionChanged = 1;

class CKorvaDoc : public QObject {
    Q_OBJECT
public:
    explicit CKorvaDoc(QObject* parent = nullptr);
    ~CKorvaDoc() override;

    [[nodiscard]] MonitorSession& Session() { return m_session; }
    [[nodiscard]] const MonitorSession& Session() const { return m_session; }

    // An unattended start: the next OnNewDocument takes the options as confirmed without
    // showing the dialog.
    void SetConfirmWithoutDialog(bool confirm) { m_confirmWithoutDialog = confirm; }

    // Until every job on the link has run and been handed back (at most their time-outs).
    void WaitForLink();
    // The same, while this thread goes on drawing and running its timers (input waits until
    // after): for what the user asked for while a tick runs. No tick starts meanwhile.
    void AwaitLink();
    [[nodiscard]] bool AwaitingLink() const { return m_awaiting > 0; }
    // Closes the link once the jobs posted before have run (awaited).
    void CloseLink();
    // The program is ending: a running exchange fails at once (not during a connection), the
    // jobs waiting fail as fast, then the link closes.
    void CloseLinkNow();
    // Asks the robot for its sound (after the other queued sends) when the device is open.
    void SendSoundStart();

    // The connection dialog, filled from the options; true when the user confirmed it.
    virtual bool OnNewDocument();
    // Opens "path" as the (empty) document: it only names the document.
    bool OnOpenDocument(const QString& path);
    // Writes contents to path (the session report; nothing when empty) and names the document
    // after it; false when the file cannot be written, which leaves an old file as it was.
    [[nodiscard]] bool OnSaveDocument(const QString& path, const QByteArray& contents = {});

    // Searching window, link open, software check, and on success the address is saved.
    void ConnectToRobot();
    // The same connection without the searching window or any message box (an automatic
    // attempt); the views are not told. True when connected.
    [[nodiscard]] bool ReconnectQuietly();
    // Closes an open link and tells the views; nothing at all on a closed link.
    void Disconnect();
    // "&Connect...": disconnect, dialog, connect.
    void OnConnect();
    // "Launch &Lumivor": disconnect, then start the camera tool without waiting.
    void OnLaunchCamera();

    // The last failure in plain words, for the status bar ("nothing is listening there ...").
    [[nodiscard]] QString ConnectFailureReason() const;

    // "not connected" while the link is closed, otherwise the dotted address.
    [[nodiscard]] QString GetAddressText() const;

    void UpdateAllViews(int hint);

    [[nodiscard]] QString GetTitle() const { return m_title; }
    [[nodiscard]] QString GetPathName() const { return m_pathName; }

signals:
    void ViewsUpdate(int hint);
    // A connection attempt begins (before the blocking connect).
    void ConnectStarting();
    // The user's Connect or Launch command is about to take the link over: automatic
    // reconnection stops.
    void LinkCommandStarted();
    // "Launch Lumivor" has run; started tells whether the camera tool is running.
    void CameraToolLaunched(bool started);
    void TitleChanged(const QString& title);

private:
    void SetPathName(const QString& path);
    // The dialog filled from the options and, when confirmed, back into them.
    bool AskConnectionOptions();
    void OpenAudioIfEnabled();
    // The connection on the link's thread; this thread keeps drawing (user input waits) until
    // it is judged.
    [[nodiscard]] ConnectResult RunConnection();

    QString m_title;
    QString m_pathName;
    bool m_confirmWithoutDialog = false;
    int m_awaiting = 0;        // AwaitLink calls running, nested
    MonitorSession m_session;  // last: its link's thread goes first
};
