/*
 * Carries out the commands that open and close the robot link, with the dialogs, sound and view
 * updates around them. OnConnect is the full path: close the old link, ask for the options, open
 * the sound device if wanted, connect, tell the views. The session's options are the shared state:
 * the dialog edits them, the sound step may switch audio off, and the connection's success saves
 * their address. RunConnection and AwaitLink hold back the caller while drawing goes on.
 */
#include "monitor/ui/KorvaDoc.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include "KorvaBuildInfo.h"
#include "audio/RobotAudio.h"
#include "monitor/ui/ConnectDlg.h"
#include "monitor/ui/DialogRunner.h"
#include "monitor/ui/SearchingDlg.h"
#include "monitor/ui/VoiceNameSearch.h"
#include "platform/MessageBox.h"
#include "platform/ProgramLauncher.h"
#include "platform/RobotAddressStore.h"
#include "platform/WaitWhileDrawing.h"

namespace {

const QString kUntitled = QStringLiteral("Untitled");

}  // namespace

// The wake callback refers to m_session while that member is still being built, so it must not run
// before construction is over.
CKorvaDoc::CKorvaDoc(QObject* parent)
    : QObject(parent),
      m_title(kUntitled),
      m_session(QueuedWake(this, [this] { m_session.RunHandBacks(); })) {
    m_session.Options().address = LoadRobotAddress();
    m_session.SetVoiceNameFileLookup(CurrentVoiceNameFile);
}

CKorvaDoc::~CKorvaDoc() = default;

bool CKorvaDoc::OnNewDocument() {
    SetPathName({});
    if (m_confirmWithoutDialog) {
        // The flag serves one call only; the next new document shows the dialog again.
        m_confirmWithoutDialog = false;
    } else if (!AskConnectionOptions()) {
        return false;
    }
    OpenAudioIfEnabled();
    return true;
}

bool CKorvaDoc::AskConnectionOptions() {
    ConnectionOptions& options = m_session.Options();
    CConnectDlg dialog;
    for (std::size_t i = 0; i < 4; ++i) {
        dialog.m_address[i] = options.address[i];
    }
    dialog.m_audio = options.audio ? 1 : 0;
    dialog.m_codec = options.picture;
    dialog.m_pollInterval = options.pollIntervalMs;
    // Must follow the assignments above, since it copies the dialog's fields into the controls.
    dialog.LoadControls();
    if (RunModal(dialog) != QDialog::Accepted) {
        // Cancelling returns before the options are touched.
        return false;
    }

    for (std::size_t i = 0; i < 4; ++i) {
        // accept() lets only 0 to 255 through, so the cast to a byte loses nothing.
        options.address[i] = static_cast<std::uint8_t>(dialog.m_address[i]);
    }
    options.picture = dialog.m_codec;
    options.audio = dialog.m_audio != 0;
    options.pollIntervalMs = dialog.m_pollInterval;
    return true;
}

void CKorvaDoc::OpenAudioIfEnabled() {
    // Closing comes first, so a device left open from the last connection is released even when
    // audio is now off.
    RobotAudio::Close();
    if (m_session.Options().audio && !RobotAudio::Open()) {
        ShowMessage(QStringLiteral("No audio device found\nAIBO audio disabled"));
        // Clearing the option also leaves the audio box unchecked the next time the dialog opens.
        m_session.Options().audio = false;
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
    // A short write counts as a failure too. Returning before commit() makes QSaveFile discard its
    // temporary file.
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() ||
        !file.commit()) {
        return false;
    }
    SetPathName(path);
    return true;
}

void CKorvaDoc::SetPathName(const QString& path) {
    // Made absolute so that the stored path keeps its meaning if the working directory changes.
    m_pathName = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
    m_title = path.isEmpty() ? kUntitled : QFileInfo(path).fileName();
    emit TitleChanged(m_title);
}

void CKorvaDoc::ConnectToRobot() {
    if (m_session.IsOpen()) {
        return;
    }
    emit ConnectStarting();
    CSearchingDlg searching;
    searching.ShowNow();
    const ConnectResult result = RunConnection();
    if (!result.opened) {
        ShowMessage(QStringLiteral("AIBO not found"));
        return;
    }
    searching.close();
    // The link opened but the software check failed: a specific refusal, when there is one, is
    // shown before the general message.
    if (!result.accepted) {
        if (result.refusal != nullptr) {
            ShowMessage(QString::fromUtf8(result.refusal));
        }
        ShowMessage(QStringLiteral("AIBO is not running correct Orvane"));
        return;
    }
    // Saved only after acceptance, so a mistyped address does not replace the stored one.
    SaveRobotAddress(m_session.Options().address);
}

bool CKorvaDoc::ReconnectQuietly() {
    if (m_session.IsOpen()) {
        return true;
    }
    if (!RunConnection().accepted) {
        return false;
    }
    SaveRobotAddress(m_session.Options().address);
    return true;
}

// The callback writes to result and done by reference, so this function must not return before it
// has run; the wait on done is there for that.
ConnectResult CKorvaDoc::RunConnection() {
    ConnectResult result;
    bool done = false;
    m_session.Connect([&result, &done](const ConnectResult& judged) {
        result = judged;
        done = true;
    });
    WaitWhileDrawing([&done] { return done; }, WaitInput::Held);
    return result;
}

void CKorvaDoc::WaitForLink() {
    m_session.WaitIdle();
}

void CKorvaDoc::AwaitLink() {
    // A counter, not a flag, because waits can nest: when an inner one ends, the count goes from 2
    // to 1 and AwaitingLink stays true for the outer one.
    ++m_awaiting;
    WaitWhileDrawing([this] { return m_session.Idle(); }, WaitInput::Held);
    --m_awaiting;
}

void CKorvaDoc::CloseLink() {
    AwaitLink();
    m_session.CloseLink();
}

void CKorvaDoc::CloseLinkNow() {
    // Has to come before CloseLink, which first waits for the jobs; interrupting afterwards would
    // not shorten that wait.
    m_session.Interrupt();
    CloseLink();
}

void CKorvaDoc::SendSoundStart() {
    m_session.SendSoundStart();
}

QString CKorvaDoc::ConnectFailureReason() const {
    return QString::fromStdString(m_session.ConnectFailureReason());
}

void CKorvaDoc::Disconnect() {
    if (!m_session.IsOpen()) {
        return;
    }
    CloseLink();
    // Sent after the link has closed, so that views asking for the address text get the closed
    // state.
    UpdateAllViews(kHintConnectionChanged);
}

// The old link is closed before the dialog appears, so cancelling leaves the monitor disconnected.
// ConnectToRobot does nothing on an open link, which is another reason for that order. After a
// confirmed dialog the views are told whether or not the attempt succeeded.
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
    const QStringList arguments = {
        QStringLiteral("--address"),
        QString::fromStdString(FormatDottedAddress(m_session.Options().address))};
    QString error;
    const bool started =
        StartProgramDetached(QStringLiteral("Lumivor"), arguments, folders, &error);
    // Emitted on success and failure alike, and before the message box, so listeners hear of the
    // result first.
    emit CameraToolLaunched(started);
    if (!started) {
        ShowMessage(QStringLiteral("Cannot start Lumivor: ") + error);
    }
}

QString CKorvaDoc::GetAddressText() const {
    return QString::fromStdString(m_session.AddressText());
}

void CKorvaDoc::UpdateAllViews(int hint) {
    emit ViewsUpdate(hint);
}
