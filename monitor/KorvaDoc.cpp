/*
 * Holds the monitor's connection settings, the link to the robot and the name of the open
 * document. A connection is made in two stages: opening the link, then a second hello whose reply
 * is judged before the robot is accepted. ConnectToRobot() and ReconnectQuietly() share that path
 * and differ in what they show the user. Failures are kept in m_connectFailure and m_judgedHello,
 * from which ConnectFailureReason() makes its text, and the views learn of changes through
 * signals.
 */
#include "monitor/KorvaDoc.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <chrono>
#include <thread>

#include "KorvaBuildInfo.h"
#include "audio/RobotAudio.h"
#include "link/Protocol.h"
#include "monitor/ConnectDlg.h"
#include "monitor/DialogRunner.h"
#include "monitor/SearchingDlg.h"
#include "monitor/SoftwareCheck.h"
#include "picture/FetchPicture.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/ProgramLauncher.h"

namespace {

const QString kSettingsSection = QStringLiteral("Settings");
const QString kAddressEntry = QStringLiteral("IPADDR");
const QString kUntitled = QStringLiteral("Untitled");

// The robot answers the second hello a moment after the request.
constexpr auto kSecondHelloPause = std::chrono::milliseconds(10);

}  // namespace

CKorvaDoc::CKorvaDoc(QObject* parent) : QObject(parent), m_title(kUntitled) {
    // Parsed into a local, so a missing or malformed saved address leaves m_address at its
    // default.
    RobotAddress saved{};
    if (ParseDottedAddress(ReadProfileString(kSettingsSection, kAddressEntry).toStdString(),
                           saved)) {
        m_address = saved;
    }
}

CKorvaDoc::~CKorvaDoc() {
    m_link.Close();
}

bool CKorvaDoc::OnNewDocument() {
    SetPathName({});
    // The flag works once: it skips the dialog for this call and is cleared, so the next new
    // document asks again.
    if (m_confirmWithoutDialog) {
        m_confirmWithoutDialog = false;
    } else if (!AskConnectionOptions()) {
        return false;
    }
    OpenAudioIfEnabled();
    return true;
}

// Copies the settings into the dialog and back. Nothing in the document changes unless the dialog
// is accepted, so cancelling keeps the previous address, codec, audio choice and interval.
bool CKorvaDoc::AskConnectionOptions() {
    CConnectDlg dialog;
    for (std::size_t i = 0; i < 4; ++i) {
        dialog.m_address[i] = m_address[i];
    }
    dialog.m_audio = m_audioEnabled ? 1 : 0;
    dialog.m_codec = m_videoCodec;
    dialog.m_pollInterval = m_pollInterval;
    // The fields must be filled first, since this is what brings them into the controls.
    dialog.LoadControls();
    if (RunModal(dialog) != QDialog::Accepted) {
        return false;
    }

    for (std::size_t i = 0; i < 4; ++i) {
        m_address[i] = static_cast<std::uint8_t>(dialog.m_address[i]);
    }
    m_videoCodec = dialog.m_codec;
    m_audioEnabled = dialog.m_audio != 0;
    m_pollInterval = dialog.m_pollInterval;
    return true;
}

void CKorvaDoc::OpenAudioIfEnabled() {
    // Closed first in every case, which also releases the device when audio has just been switched
    // off.
    RobotAudio::Close();
    if (m_audioEnabled && !RobotAudio::Open()) {
        ShowMessage(QStringLiteral("No audio device found\nAIBO audio disabled"));
        // Cleared so that the next options dialog shows audio as off and the device is not tried
        // again until the user asks.
        m_audioEnabled = false;
    }
}

// Only checks that the path is an existing file and takes over its name; the contents are not read
// here.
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
    // A short write counts as a failure too. Returning without commit() makes QSaveFile discard
    // the temporary file, and the document keeps its old name.
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() ||
        !file.commit()) {
        return false;
    }
    SetPathName(path);
    return true;
}

// An empty path means an untitled document. For "logs/day.txt" the stored path is absolute and the
// title is "day.txt".
void CKorvaDoc::SetPathName(const QString& path) {
    m_pathName = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
    m_title = path.isEmpty() ? kUntitled : QFileInfo(path).fileName();
    emit TitleChanged(m_title);
}

// Does nothing when the link is already open. Each failure shows a message and leaves the link
// closed; the outcome is read from the link, as nothing is returned.
void CKorvaDoc::ConnectToRobot() {
    if (m_link.IsOpen()) {
        return;
    }
    emit ConnectStarting();
    CSearchingDlg searching;
    searching.ShowNow();
    if (!m_link.Open(m_address.data())) {
        m_connectFailure = ConnectFailureOfOpen(m_link.LastFailure());
        m_judgedHello = m_link.LastHello();
        ShowMessage(QStringLiteral("AIBO not found"));
        return;
    }
    // Closed before the second hello is judged, because that step may show a message of its own.
    searching.close();
    if (!JudgeSecondHello(true)) {
        ShowMessage(QStringLiteral("AIBO is not running correct Orvane"));
        m_link.Close();
        return;
    }
    SaveAddress();
}

// The same two stages without the searching window, message boxes or signals. True means the link
// is open, including when it already was.
bool CKorvaDoc::ReconnectQuietly() {
    if (m_link.IsOpen()) {
        return true;
    }
    if (!m_link.Open(m_address.data())) {
        m_connectFailure = ConnectFailureOfOpen(m_link.LastFailure());
        m_judgedHello = m_link.LastHello();
        return false;
    }
    if (!JudgeSecondHello(false)) {
        m_link.Close();
        return false;
    }
    SaveAddress();
    return true;
}

// Called only after the robot is accepted, so an address that failed is not saved; it also clears
// the last failure.
void CKorvaDoc::SaveAddress() {
    m_connectFailure = ConnectFailure::None;
    WriteProfileString(kSettingsSection, kAddressEntry,
                       QString::fromStdString(FormatDottedAddress(m_address)));
}

// Repeats the check on the open link. A refusal does not close it; that is left to the caller.
bool CKorvaDoc::CheckRobotSoftware() {
    return JudgeSecondHello(true);
}

// Needs an open link. Sends one hello byte, reads a reply of fixed size and judges it. Every
// failure sets m_connectFailure; the stick code and version change only when the software is
// accepted. With showMessages false the result is the same but nothing pops up.
bool CKorvaDoc::JudgeSecondHello(bool showMessages) {
    const std::uint8_t hello = Command::Hello;
    if (!m_link.Send(&hello, 1)) {
        m_connectFailure = ConnectFailureOfSecondHello(m_link.LastFailure());
        return false;
    }
    std::this_thread::sleep_for(kSecondHelloPause);
    HelloReply reply{};
    if (!m_link.ReceiveExact(&reply, kHelloReplyBytes)) {
        m_connectFailure = ConnectFailureOfSecondHello(m_link.LastFailure());
        return false;
    }
    // Stored before the verdict, so that the failure text can refer to the reply that was refused.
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
    // The minor number is padded to two digits: major 1 and minor 5 give "1.05", minor 12 gives
    // "1.12".
    m_softwareVersion = std::to_string(reply.major) + '.' + (reply.minor < 10 ? "0" : "") +
                        std::to_string(reply.minor);
    return true;
}

QString CKorvaDoc::ConnectFailureReason() const {
    return QString::fromStdString(ConnectFailureText(m_connectFailure, m_judgedHello));
}

// The views are told only when a link was really open, so calling this twice updates them once.
void CKorvaDoc::Disconnect() {
    if (!m_link.IsOpen()) {
        return;
    }
    m_link.Close();
    UpdateAllViews(kHintConnectionChanged);
}

// The old link is dropped before the dialog opens, so cancelling it leaves the monitor
// disconnected. After a connection attempt the views are updated whether it worked or not.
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

// Reduces the fetch result to a yes or no: anything other than a whole picture is false.
bool CKorvaDoc::FetchPhoto(FrameBuffer& frame) {
    return FetchPicture(m_link, m_videoCodec, frame) == PictureFetch::Picture;
}

void CKorvaDoc::UpdateAllViews(int hint) {
    emit ViewsUpdate(hint);
}
