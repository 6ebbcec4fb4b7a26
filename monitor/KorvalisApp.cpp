/*
 * Starts, runs and ends the monitor around one document and one main frame. InitInstance turns the
 * command line into options, copies them into a new document, builds the frame on that document
 * and then opens a file or a new document. Later file actions come back here to replace the
 * document's content and refresh the view. ExitInstance reads the view's counters, so it has to
 * run while the frame still exists.
 */
#include "monitor/KorvalisApp.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>
#include <QTimer>

#include <string>
#include <vector>

#include "audio/RobotAudio.h"
#include "monitor/AboutDlg.h"
#include "monitor/DialogRunner.h"
#include "monitor/KorvaDoc.h"
#include "monitor/KorvaView.h"
#include "monitor/KorvalisOptions.h"
#include "monitor/MainFrame.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"

namespace {

// The command line's choices go where the connection dialog would put them.
void ApplyOptions(const KorvalisOptions& options, CKorvaDoc& document) {
    if (options.address) {
        document.m_address = *options.address;
    }
    if (options.pollMs) {
        document.m_pollInterval = *options.pollMs;
    }
    // Audio is ORed in, so a run without --audio keeps what the document already had; the codec is
    // likewise left alone without --jpeg.
    document.m_audioEnabled = document.m_audioEnabled || options.audio;
    if (options.jpeg) {
        document.m_videoCodec = 1;
    }
    document.m_confirmWithoutDialog = options.connect;
}

}  // namespace

CKorvalisApp* CKorvalisApp::s_instance = nullptr;

CKorvalisApp::CKorvalisApp() {
    s_instance = this;
}

CKorvalisApp::~CKorvalisApp() {
    // The frame goes first because its view and link watch were built on the document.
    m_frame.reset();
    m_document.reset();
    // Lets the sound already queued play out before the device goes.
    RobotAudio::Close();
    if (s_instance == this) {
        s_instance = nullptr;
    }
}

bool CKorvalisApp::InitInstance(const QStringList& arguments) {
    // Set before the frame is built, since the frame's constructor reads its reconnect setting
    // from the profile.
    SetProfileName(QString::fromUtf8(kKorvalisTitle));
    SetMessageCaption(QString::fromUtf8(kKorvalisTitle));
    RobotAudio::SetQueueLimit(RobotAudio::kMonitorQueueLimit);

    std::vector<std::string> words;
    for (const QString& argument : arguments) {
        words.push_back(argument.toStdString());
    }
    const KorvalisOptions options = ParseKorvalisOptions(words);
    for (const std::string& problem : options.problems) {
        QTextStream(stderr) << "Korvalis: " << QString::fromStdString(problem) << '\n';
    }
    m_printStats = options.stats;
    // Armed before connecting, so that a message box waiting for a user cannot hold an
    // unattended run for ever.
    if (options.quitAfterMs) {
        StartQuitTimer(*options.quitAfterMs);
    }

    m_document = std::make_unique<CKorvaDoc>();
    ApplyOptions(options, *m_document);
    m_frame = std::make_unique<CMainFrame>(*this, *m_document);

    const QString fileName = QString::fromStdString(options.documentPath);
    if (!fileName.isEmpty()) {
        if (!m_document->OnOpenDocument(fileName)) {
            QTextStream(stderr) << "Korvalis: cannot open " << fileName << '\n';
            return false;
        }
        m_frame->AddRecentFile(m_document->GetPathName());
    } else if (!m_document->OnNewDocument()) {
        m_frame.reset();
        return false;
    }
    // The quit timer may have fired in a nested event loop while the document was opening. QuitNow
    // has then closed the frame already, and show() would bring it back.
    if (m_quitRequested) {
        return true;
    }
    m_frame->show();
    m_frame->View()->OnInitialUpdate();
    m_frame->repaint();
    return true;
}

void CKorvalisApp::ExitInstance() {
    if (!m_printStats) {
        return;
    }
    const CKorvaView* view = m_frame ? m_frame->View() : nullptr;
    // Without a frame the tick counts print as zeros; the message count comes from MessagesShown
    // either way.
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
    // The timer is armed before the frame is made, so the pointer can't be taken for granted here.
    if (m_frame) {
        m_frame->close();
    }
    QCoreApplication::exit(0);
}

void CKorvalisApp::OnAppAbout() {
    const bool wasConnected = m_pDocument != nullptr && m_pDocument->m_link.IsOpen();
    if (wasConnected) {
        m_pDocument->Disconnect();
    }
    CAboutDlg about(m_frame.get());
    RunModal(about);
    if (wasConnected) {
        m_pDocument->ConnectToRobot();
        m_pDocument->UpdateAllViews(kHintConnectionChanged);
    }
}

void CKorvalisApp::OnFileNew() {
    if (m_document->OnNewDocument()) {
        m_frame->View()->OnInitialUpdate();
    }
}

bool CKorvalisApp::OpenDocumentFile(const QString& path) {
    if (!m_document->OnOpenDocument(path)) {
        // A file that fails to open leaves the recent list before the message is shown. The
        // message gives the bare file name: /data/run.txt appears as run.txt.
        m_frame->RemoveRecentFile(path);
        ShowMessage(QStringLiteral("Cannot open %1.").arg(QFileInfo(path).fileName()));
        return false;
    }
    m_frame->AddRecentFile(m_document->GetPathName());
    m_frame->View()->OnInitialUpdate();
    return true;
}
