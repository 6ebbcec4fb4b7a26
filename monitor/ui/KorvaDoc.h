#pragma once
// The monitor's document: the one link to the robot, the connection options, the robot's mood
// levels and the stick code of its software. Every change of the connection reaches the view
// as update hint 1.

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "frames/FrameBuffer.h"
#include "link/RobotLink.h"
#include "monitor/core/ConnectFailure.h"
#include "monitor/core/ReplyCapture.h"
#include "monitor/core/SessionRecording.h"
#include "picture/PictureKind.h"
#include "platform/AddressText.h"
#include "platform/LinkWorker.h"

inline constexpr int kHintConnectionChanged = 1;

class CKorvaDoc : public QObject {
    Q_OBJECT
public:
    explicit CKorvaDoc(QObject* parent = nullptr);
    ~CKorvaDoc() override;  // lets a running exchange end, then closes the link

    RobotLink m_link;
    // After the link, so that it lets go of the link before the link goes.
    SessionRecording m_recording;
    bool m_audioEnabled = false;
    int m_pollInterval = 200;  // ms
    RobotAddress m_address = kDefaultRobotAddress;
    PictureKind m_videoCodec = PictureKind::Yuv10;
    std::array<std::int32_t, 11> m_moods{};
    std::string m_stickCode;
    std::string m_softwareVersion;  // "2.52", set with the stick code by the software check
    // Why the last connection attempt failed; None after a good one.
    ConnectFailure m_connectFailure = ConnectFailure::None;
    // An unattended start: the next OnNewDocument takes the options above as confirmed
    // without showing the dialog.
    bool m_confirmWithoutDialog = false;

    // The link belongs to the link's thread while a job of it runs: work runs there in the
    // order posted, then runs on this thread in the same order. Everything else on this
    // thread touches the link only after WaitForLink (IsOpen excepted: jobs never open or
    // close it outside a connection, and a connection is waited for).
    void RunOnLink(LinkWorker::Work work, LinkWorker::Then then = {});
    // Until every job posted so far has run and been handed back (at most their time-outs).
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

    // The connection dialog, filled from the document; true when the user confirmed it.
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
    // The second, stricter hello check, with its message for a refused robot.
    [[nodiscard]] bool CheckRobotSoftware();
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

    // One camera picture into frame, in the chosen format; true when it holds a fresh one.
    [[nodiscard]] bool FetchPhoto(FrameBuffer& frame);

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
    // What the link's thread saw of a connection attempt.
    struct ConnectOutcome;
    // The TCP connect and both hellos on the link's thread; this thread keeps drawing (user
    // input waits) until it is over. On a refused second hello the link is closed again.
    void RunConnection(ConnectOutcome& outcome);
    // The second hello's exchange only, on the open link, on the link's thread.
    void ExchangeSecondHello(ConnectOutcome& outcome);
    // The software check of what the second hello brought; the reason of a failure goes to
    // m_connectFailure. showMessages: the check's own message for a refused robot.
    [[nodiscard]] bool JudgeSecondHello(const ConnectOutcome& outcome, bool showMessages);
    // Runs work on the link's thread and returns once it is done and handed back, drawing
    // meanwhile.
    void RunOnLinkAndWait(LinkWorker::Work work);
    void ReplayReplies(const std::vector<CapturedReply>& replies);
    void SaveAddress();

    QString m_title;
    QString m_pathName;
    HelloReply m_judgedHello{};  // the hello reply the last failed check judged
    bool m_connecting = false;   // the link's thread is opening the link
    int m_awaiting = 0;          // AwaitLink calls running, nested
    LinkWorker m_worker;         // last: its thread goes first
};
