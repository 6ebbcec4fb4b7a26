#include "monitor/KorvaDoc.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <chrono>
#include <thread>
#include <vector>

#include "KorvaBuildInfo.h"
#include "audio/RobotAudio.h"
#include "frames/JpegDecoder.h"
#include "frames/Yuv10.h"
#include "link/Protocol.h"
#include "monitor/ConnectDlg.h"
#include "monitor/DialogRunner.h"
#include "monitor/KorvalisApp.h"
#include "monitor/SearchingDlg.h"
#include "monitor/SoftwareCheck.h"
#include "platform/MessageBox.h"
#include "platform/ProgramLauncher.h"
#include "platform/RobotAddressStore.h"

namespace {

const QString kUntitled = QStringLiteral("Untitled");

// The robot answers the second hello a moment after the request.
constexpr auto kSecondHelloPause = std::chrono::milliseconds(10);

}  // namespace

CKorvaDoc::CKorvaDoc(QObject* parent) : QObject(parent), m_title(kUntitled) {
    if (CKorvalisApp* app = CKorvalisApp::Instance()) {
        app->m_pDocument = this;
    }
    m_address = LoadRobotAddress();
}

CKorvaDoc::~CKorvaDoc() {
    m_link.Close();
    if (CKorvalisApp* app = CKorvalisApp::Instance(); app && app->m_pDocument == this) {
        app->m_pDocument = nullptr;
    }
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
    searching.close();
    if (!JudgeSecondHello(true)) {
        ShowMessage(QStringLiteral("AIBO is not running correct Orvane"));
        m_link.Close();
        return;
    }
    SaveAddress();
}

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

void CKorvaDoc::SaveAddress() {
    m_connectFailure = ConnectFailure::None;
    SaveRobotAddress(m_address);
}

bool CKorvaDoc::CheckRobotSoftware() {
    return JudgeSecondHello(true);
}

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

QString CKorvaDoc::ConnectFailureReason() const {
    return QString::fromStdString(ConnectFailureText(m_connectFailure, m_judgedHello));
}

void CKorvaDoc::Disconnect() {
    if (!m_link.IsOpen()) {
        return;
    }
    m_link.Close();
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
    // Large enough for either picture format.
    std::vector<std::uint8_t> record(kJpegMaxBytes);
    if (m_videoCodec == 1) {
        const int length = m_link.GetJpeg(record.data());
        if (length <= 0) {
            return false;
        }
        return DecodeJpeg(record.data(), length, frame);
    }
    if (!m_link.GetYuv(record.data())) {
        return false;
    }
    DecodeYuv10(frame, record.data());
    return true;
}

void CKorvaDoc::UpdateAllViews(int hint) {
    emit ViewsUpdate(hint);
}
