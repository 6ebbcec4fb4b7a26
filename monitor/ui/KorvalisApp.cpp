#include "monitor/ui/KorvalisApp.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/RobotAudio.h"
#include "monitor/core/KorvalisOptions.h"
#include "monitor/core/ProgramName.h"
#include "monitor/ui/AboutDlg.h"
#include "monitor/ui/DialogRunner.h"
#include "monitor/ui/KorvaDoc.h"
#include "monitor/ui/KorvaView.h"
#include "monitor/ui/LinkWatch.h"
#include "monitor/ui/LiveShare.h"
#include "monitor/ui/MainFrame.h"
#include "monitor/ui/StopSignals.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"

namespace {

constexpr int kStopSoundWaitMs = 1000;  // queued sound may finish playing, no longer

// Why a file named on the command line cannot be the document, in the system's words.
QString WhyNotADocument(const QString& path) {
    const QFileInfo file(path);
    if (!file.exists()) {
        return QString::fromLocal8Bit(std::strerror(ENOENT));
    }
    if (file.isDir()) {
        return QString::fromLocal8Bit(std::strerror(EISDIR));
    }
    return QStringLiteral("not a regular file");
}

// Anything at path, a link to nothing included.
bool PathIsTaken(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

// Nobody is there to press OK: the caption and the text go to standard error and the run
// goes on as it would after the box. A handler already installed (a test's) stays.
void SendMessagesToStandardError() {
    MessageHandler previous = SetMessageHandler([](const QString& text, MessageButtons buttons) {
        QTextStream err(stderr);
        for (const QString& line : text.split('\n')) {
            err << MessageCaption() << ": " << line << '\n';
        }
        err.flush();
        return buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
    });
    if (previous) {
        SetMessageHandler(std::move(previous));
    }
}

// The command line's choices go where the connection dialog would put them.
void ApplyOptions(const KorvalisOptions& options, CKorvaDoc& document) {
    ConnectionOptions& chosen = document.Session().Options();
    if (options.address) {
        chosen.address = *options.address;
    }
    if (options.pollMs) {
        chosen.pollIntervalMs = *options.pollMs;
    }
    chosen.audio = chosen.audio || options.audio;
    if (options.jpeg) {
        chosen.picture = PictureKind::Jpeg;
    }
    document.SetConfirmWithoutDialog(options.connect);
}

}  // namespace

CKorvalisApp::CKorvalisApp() = default;

CKorvalisApp::~CKorvalisApp() {
    m_frame.reset();
    m_document.reset();
    // Lets the sound already queued play out before the device goes.
    RobotAudio::Close();
}

bool CKorvalisApp::InitInstance(const QStringList& arguments) {
    SetProfileName(QString::fromUtf8(kKorvalisTitle));
    SetMessageCaption(QString::fromUtf8(kKorvalisTitle));
    RobotAudio::SetQueueLimit(RobotAudio::kMonitorQueueLimit);

    std::vector<std::string> words;
    for (const QString& argument : arguments) {
        words.push_back(argument.toStdString());
    }
    const KorvalisOptions options = ParseKorvalisOptions(words);
    if (!options.errors.empty()) {
        QTextStream(stderr) << QString::fromStdString(
            BadCommandLineText(kProgramName, options.errors));
        m_exitCode = kBadCommandLineExitCode;
        return false;
    }
    // Before anything starts: a recording replaces a file only when asked to.
    if (!options.recordPath.empty() && !options.overwrite && PathIsTaken(options.recordPath)) {
        QTextStream(stderr) << kProgramName << ": "
                            << QString::fromStdString(
                                   RecordingFileExistsProblem(options.recordPath))
                            << '\n';
        m_exitCode = kRunFailedExitCode;
        return false;
    }
    if (options.connect) {
        SendMessagesToStandardError();
    }
    auto* stopSignals = new CStopSignals(this);
    connect(stopSignals, &CStopSignals::StopRequested, this, &CKorvalisApp::OnStopSignal);
    m_printStats = options.stats;
    // Armed before connecting, so that a message box waiting for a user cannot hold an
    // unattended run for ever.
    if (options.quitAfterMs) {
        StartQuitTimer(*options.quitAfterMs);
    }

    m_document = std::make_unique<CKorvaDoc>();
    ApplyOptions(options, *m_document);
    m_frame = std::make_unique<CMainFrame>(*m_document);
    connect(m_frame.get(), &CMainFrame::AboutRequested, this, &CKorvalisApp::OnAppAbout);
    connect(m_frame.get(), &CMainFrame::NewFileRequested, this, &CKorvalisApp::OnFileNew);
    connect(m_frame.get(), &CMainFrame::OpenFileRequested, this, &CKorvalisApp::OpenDocumentFile);
    if (options.connect || options.reconnect) {
        m_frame->UseReconnectChoiceOfThisRun(options.reconnect);
    }
    if (options.connect) {
        m_frame->LinkWatch()->SetUnattended(true);
        // Queued: the tick that noticed the loss ends before the recording is waited for.
        connect(m_frame->LinkWatch(), &CLinkWatch::RunEndRequested, this, &CKorvalisApp::OnLinkLost,
                Qt::QueuedConnection);
    }
    // Before the robot is connected, so a viewer may watch from the first reply; an
    // unattended run shares only when asked to, like it reconnects.
    if (options.live) {
        if (!m_frame->ShareLiveOfThisRun(*options.live, options.liveOrigins)) {
            if (options.connect) {
                m_exitCode = kRunFailedExitCode;
                return false;
            }
        } else {
            QTextStream(stdout) << "live: serving at ws://" << m_frame->LiveShare()->EndpointText()
                                << Qt::endl;
        }
    } else if (!options.connect) {
        m_frame->ResumeSharingLive();
    }

    const QString fileName = QString::fromStdString(options.documentPath);
    if (!fileName.isEmpty()) {
        if (!m_document->OnOpenDocument(fileName)) {
            QTextStream(stderr) << kProgramName << ": cannot open '" << fileName
                                << "': " << WhyNotADocument(fileName) << '\n';
            m_exitCode = kRunFailedExitCode;
            return false;
        }
        m_frame->AddRecentFile(m_document->GetPathName());
    } else if (!m_document->OnNewDocument()) {
        m_frame.reset();
        return false;
    }
    if (m_quitRequested) {
        return true;
    }
    // Recording before connecting, so the hello is in the file too.
    m_recordsSession = !options.recordPath.empty();
    if (m_recordsSession &&
        !m_frame->StartRecording(QString::fromStdString(options.recordPath), options.overwrite)) {
        m_exitCode = kRunFailedExitCode;
        return false;
    }
    m_frame->show();
    m_frame->View()->OnInitialUpdate();
    m_frame->repaint();
    // Also when --quit-after ran out while the connection was still being tried: the run
    // reached no robot, whatever ended it.
    if (options.connect && !m_document->Session().IsOpen()) {
        m_exitCode = kRunFailedExitCode;
        m_frame->close();
        return false;
    }
    return true;
}

void CKorvalisApp::OnStopSignal() {
    if (m_document) {
        m_document->CloseLinkNow();
    }
    RobotAudio::CloseWithin(kStopSoundWaitMs);
    QuitNow();
}

// Nobody is there to see the link come back: the run ends as --quit-after ends it, with 1.
void CKorvalisApp::OnLinkLost(const QString& reason) {
    ShowMessage(reason);
    m_exitCode = kRunFailedExitCode;
    QuitNow();
}

void CKorvalisApp::ExitInstance() {
    if (m_recordsSession && m_exitCode == 0 && m_frame && m_frame->RecordingLost()) {
        m_exitCode = kRunFailedExitCode;
    }
    if (!m_printStats) {
        return;
    }
    const CKorvaView* view = m_frame ? m_frame->View() : nullptr;
    const TickStats stats = view ? view->Stats() : TickStats{};
    QTextStream(stdout) << QString::fromStdString(
                               StatsLine(stats.ticks, stats.failedSteps, MessagesShown()))
                        << '\n';
}

void CKorvalisApp::StartQuitTimer(int afterMs) {
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, &CKorvalisApp::QuitNow);
    timer->start(afterMs);
}

// Also ends a message box or dialog that is waiting: exit() leaves every running loop.
void CKorvalisApp::QuitNow() {
    m_quitRequested = true;
    if (m_frame) {
        m_frame->close();
    }
    QCoreApplication::exit(0);
}

void CKorvalisApp::OnAppAbout() {
    const bool wasConnected = m_document && m_document->Session().IsOpen();
    if (wasConnected) {
        m_document->Disconnect();
    }
    CAboutDlg about(m_frame.get());
    RunModal(about);
    if (wasConnected) {
        m_document->ConnectToRobot();
        m_document->UpdateAllViews(kHintConnectionChanged);
    }
}

void CKorvalisApp::OnFileNew() {
    if (m_document->OnNewDocument()) {
        m_frame->View()->OnInitialUpdate();
    }
}

bool CKorvalisApp::OpenDocumentFile(const QString& path) {
    if (!m_document->OnOpenDocument(path)) {
        m_frame->RemoveRecentFile(path);
        ShowMessage(QStringLiteral("Cannot open %1.").arg(QFileInfo(path).fileName()));
        return false;
    }
    m_frame->AddRecentFile(m_document->GetPathName());
    m_frame->View()->OnInitialUpdate();
    return true;
}
