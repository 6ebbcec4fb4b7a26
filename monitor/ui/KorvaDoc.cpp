#include "monitor/ui/KorvaDoc.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <chrono>
#include <thread>
#include <utility>

#include "KorvaBuildInfo.h"
#include "audio/RobotAudio.h"
#include "link/Protocol.h"
#include "monitor/core/SoftwareCheck.h"
#include "monitor/ui/ConnectDlg.h"
#include "monitor/ui/DialogRunner.h"
#include "monitor/ui/SearchingDlg.h"
#include "picture/FetchPicture.h"
#include "platform/MessageBox.h"
#include "platform/ProgramLauncher.h"
#include "platform/RobotAddressStore.h"
#include "platform/WaitWhileDrawing.h"

namespace {

const QString kUntitled = QStringLiteral("Untitled");

// The robot answers the second hello a moment after the request.
constexpr auto kSecondHelloPause = std::chrono::milliseconds(10);

}  // namespace

CKorvaDoc::CKorvaDoc(QObject* parent)
    : QObject(parent),
      m_title(kUntitled),
      m_worker(QueuedWake(this, [this] { m_worker.RunHandBacks(); })) {
    m_address = LoadRobotAddress();
}

CKorvaDoc::~CKorvaDoc() {
    if (!m_connecting) {
        m_link.Interrupt();
    }
    m_worker.Stop();
    m_link.Close();
}

bool CKorvaDoc::OnNewDocument() {
    SetPathName({});
    if (m_confirmWithoutDialog) {
        m_confirmWithoutDialog = false;
    } else if (!AskConnectionOptions()) {
        return false;
    }
    OpenAudioIfEnabled();
    return true;
}

bool CKorvaDoc::AskConnectionOptions() {
    CConnectDlg dialog;
    for (std::size_t i = 0; i < 4; ++i) {
        dialog.m_address[i] = m_address[i];
    }
    dialog.m_audio = m_audioEnabled ? 1 : 0;
    dialog.m_codec = m_videoCodec;
    dialog.m_pollInterval = m_pollInterval;
    dialog.LoadControls();
    if (RunModal(dialog) != QDialog::Accepted) {
        return false;
    }

    AwaitLink();  // a running tick reads the picture format
    for (std::size_t i = 0; i < 4; ++i) {
        m_address[i] = static_cast<std::uint8_t>(dialog.m_address[i]);
    }
    m_videoCodec = dialog.m_codec;
    m_audioEnabled = dialog.m_audio != 0;
    m_pollInterval = dialog.m_pollInterval;
    return true;
}

void CKorvaDoc::OpenAudioIfEnabled() {
    RobotAudio::Close();
    if (m_audioEnabled && !RobotAudio::Open()) {
        ShowMessage(QStringLiteral("No audio device found\nAIBO audio disabled"));
        m_audioEnabled = false;
    }
}

bool CKorvaDoc::OnOpenDocument(const QString& path) {
    if (!QFileInfo(path).isFile()) {
        return false;
    }
    SetPathName(path);
    return true;
}

bool CKorvaDoc::OnSaveDocument(const QString& path, const QByteArray& contents) {
    // Written beside the target and renamed over it, so a failed write destroys nothing.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() ||
        !file.commit()) {
        return false;
    }
    SetPathName(path);
    return true;
}

void CKorvaDoc::SetPathName(const QString& path) {
    m_pathName = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
    m_title = path.isEmpty() ? kUntitled : QFileInfo(path).fileName();
    emit TitleChanged(m_title);
}

struct CKorvaDoc::ConnectOutcome {
    bool opened = false;
    LinkFailure openFailure = LinkFailure::None;
    HelloReply firstHello{};
    bool secondHelloReceived = false;
    LinkFailure secondHelloFailure = LinkFailure::None;
    HelloReply secondHello{};
    std::vector<CapturedReply> replies;  // for the recording
};

void CKorvaDoc::ConnectToRobot() {
    if (m_link.IsOpen()) {
        return;
    }
    emit ConnectStarting();
    CSearchingDlg searching;
    searching.ShowNow();
    ConnectOutcome outcome;
    RunConnection(outcome);
    if (!outcome.opened) {
        m_connectFailure = ConnectFailureOfOpen(outcome.openFailure);
        m_judgedHello = outcome.firstHello;
        ShowMessage(QStringLiteral("AIBO not found"));
        return;
    }
    searching.close();
    if (!JudgeSecondHello(outcome, true)) {
        ShowMessage(QStringLiteral("AIBO is not running correct Orvane"));
        return;
    }
    SaveAddress();
}

bool CKorvaDoc::ReconnectQuietly() {
    if (m_link.IsOpen()) {
        return true;
    }
    ConnectOutcome outcome;
    RunConnection(outcome);
    if (!outcome.opened) {
        m_connectFailure = ConnectFailureOfOpen(outcome.openFailure);
        m_judgedHello = outcome.firstHello;
        return false;
    }
    if (!JudgeSecondHello(outcome, false)) {
        return false;
    }
    SaveAddress();
    return true;
}

void CKorvaDoc::RunConnection(ConnectOutcome& outcome) {
    const RobotAddress address = m_address;
    ReplyObserver* recording = m_recording.IsRecording() ? &m_recording : nullptr;
    m_connecting = true;
    RunOnLinkAndWait([this, address, recording, &outcome] {
        ReplyCapture capture(m_link, recording);
        outcome.opened = m_link.Open(address.data());
        if (!outcome.opened) {
            outcome.openFailure = m_link.LastFailure();
            outcome.firstHello = m_link.LastHello();
        } else {
            ExchangeSecondHello(outcome);
            // The rest of the program never sees a link that failed the check.
            if (!outcome.secondHelloReceived ||
                JudgeRobotSoftware(outcome.secondHello) != SoftwareVerdict::Accepted) {
                m_link.Close();
            }
        }
        outcome.replies = capture.Take();
    });
    m_connecting = false;
    ReplayReplies(outcome.replies);
}

void CKorvaDoc::ExchangeSecondHello(ConnectOutcome& outcome) {
    const std::uint8_t hello = Command::Hello;
    if (!m_link.Send(&hello, 1)) {
        outcome.secondHelloFailure = m_link.LastFailure();
        return;
    }
    std::this_thread::sleep_for(kSecondHelloPause);
    HelloReply reply{};
    if (!m_link.ReceiveExact(&reply, kHelloReplyBytes)) {
        outcome.secondHelloFailure = m_link.LastFailure();
        return;
    }
    outcome.secondHelloReceived = true;
    outcome.secondHello = reply;
}

void CKorvaDoc::ReplayReplies(const std::vector<CapturedReply>& replies) {
    for (const CapturedReply& reply : replies) {
        m_recording.OnReplyAt(reply.command, reply.bytes.data(),
                              static_cast<int>(reply.bytes.size()), reply.timeNs);
    }
}

void CKorvaDoc::SaveAddress() {
    m_connectFailure = ConnectFailure::None;
    SaveRobotAddress(m_address);
}

bool CKorvaDoc::CheckRobotSoftware() {
    ConnectOutcome outcome;
    RunOnLinkAndWait([this, &outcome] { ExchangeSecondHello(outcome); });
    return JudgeSecondHello(outcome, true);
}

bool CKorvaDoc::JudgeSecondHello(const ConnectOutcome& outcome, bool showMessages) {
    if (!outcome.secondHelloReceived) {
        m_connectFailure = ConnectFailureOfSecondHello(outcome.secondHelloFailure);
        return false;
    }
    const HelloReply& reply = outcome.secondHello;
    m_judgedHello = reply;
    const SoftwareVerdict verdict = JudgeRobotSoftware(reply);
    if (verdict != SoftwareVerdict::Accepted) {
        m_connectFailure = ConnectFailureOfVerdict(verdict);
        if (const char* message = SoftwareVerdictMessage(verdict); message && showMessages) {
            ShowMessage(QString::fromUtf8(message));
        }
        return false;
    }
    m_stickCode = StickCode(reply.stickType, reply.language);
    m_softwareVersion = std::to_string(reply.major) + '.' + (reply.minor < 10 ? "0" : "") +
                        std::to_string(reply.minor);
    return true;
}

void CKorvaDoc::RunOnLink(LinkWorker::Work work, LinkWorker::Then then) {
    m_worker.Post(std::move(work), std::move(then));
}

void CKorvaDoc::WaitForLink() {
    m_worker.WaitIdle();
}

void CKorvaDoc::AwaitLink() {
    ++m_awaiting;
    WaitWhileDrawing([this] { return m_worker.Idle(); }, WaitInput::Held);
    --m_awaiting;
}

void CKorvaDoc::CloseLink() {
    AwaitLink();
    m_link.Close();
}

void CKorvaDoc::CloseLinkNow() {
    if (!m_connecting) {
        m_link.Interrupt();
    }
    CloseLink();
}

void CKorvaDoc::SendSoundStart() {
    if (!RobotAudio::IsOpen()) {
        return;
    }
    RunOnLink([this] { static_cast<void>(m_link.Send(&Command::AudioStart, 1)); });
}

void CKorvaDoc::RunOnLinkAndWait(LinkWorker::Work work) {
    bool done = false;
    m_worker.Post(std::move(work), [&done] { done = true; });
    WaitWhileDrawing([&done] { return done; }, WaitInput::Held);
}

QString CKorvaDoc::ConnectFailureReason() const {
    return QString::fromStdString(ConnectFailureText(m_connectFailure, m_judgedHello));
}

void CKorvaDoc::Disconnect() {
    if (!m_link.IsOpen()) {
        return;
    }
    CloseLink();
    UpdateAllViews(kHintConnectionChanged);
}

void CKorvaDoc::OnConnect() {
    emit LinkCommandStarted();
    Disconnect();
    if (OnNewDocument()) {
        ConnectToRobot();
        UpdateAllViews(kHintConnectionChanged);
    }
}

void CKorvaDoc::OnLaunchCamera() {
    emit LinkCommandStarted();
    Disconnect();
    // Beside Korvalis, then where an installed copy keeps its programs, then PATH; the robot's
    // address goes along so that the camera tool's dialog opens filled.
    const QStringList folders = {QCoreApplication::applicationDirPath(),
                                 QString::fromUtf8(korva::kInstalledBinDir)};
    const QStringList arguments = {QStringLiteral("--address"),
                                   QString::fromStdString(FormatDottedAddress(m_address))};
    QString error;
    const bool started =
        StartProgramDetached(QStringLiteral("Lumivor"), arguments, folders, &error);
    emit CameraToolLaunched(started);
    if (!started) {
        ShowMessage(QStringLiteral("Cannot start Lumivor: ") + error);
    }
}

QString CKorvaDoc::GetAddressText() const {
    if (!m_link.IsOpen()) {
        return QStringLiteral("not connected");
    }
    return QString::fromStdString(FormatDottedAddress(m_address));
}

bool CKorvaDoc::FetchPhoto(FrameBuffer& frame) {
    return FetchPicture(m_link, m_videoCodec, frame) == PictureFetch::Picture;
}

void CKorvaDoc::UpdateAllViews(int hint) {
    emit ViewsUpdate(hint);
}
