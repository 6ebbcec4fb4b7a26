#include "monitor/KorvalisApp.h"

#include <QFileInfo>
#include <QTextStream>

#include "audio/RobotAudio.h"
#include "monitor/AboutDlg.h"
#include "monitor/DialogRunner.h"
#include "monitor/KorvaDoc.h"
#include "monitor/KorvaView.h"
#include "monitor/MainFrame.h"
#include "platform/AddressText.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"

CKorvalisApp* CKorvalisApp::s_instance = nullptr;

CKorvalisApp::CKorvalisApp() {
    s_instance = this;
}

CKorvalisApp::~CKorvalisApp() {
    m_frame.reset();
    m_document.reset();
    // Lets the sound already queued play out before the device goes.
    RobotAudio::Close();
    if (s_instance == this) {
        s_instance = nullptr;
    }
}

bool CKorvalisApp::InitInstance(const QStringList& arguments) {
    SetProfileName(QString::fromUtf8(kKorvalisTitle));
    SetMessageCaption(QString::fromUtf8(kKorvalisTitle));
    RobotAudio::SetQueueLimited(true);

    QString presetAddress;
    QString fileName;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QStringLiteral("--address") && i + 1 < arguments.size()) {
            presetAddress = arguments[++i];
        } else {
            fileName = arguments[i];
        }
    }

    m_document = std::make_unique<CKorvaDoc>();
    if (!presetAddress.isEmpty()) {
        RobotAddress address{};
        if (ParseDottedAddress(presetAddress.toStdString(), address)) {
            m_document->m_address = address;
        } else {
            QTextStream(stderr) << "Korvalis: ignoring --address " << presetAddress
                                << ": not a dotted IPv4 address\n";
        }
    }
    m_frame = std::make_unique<CMainFrame>(*this, *m_document);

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
    m_frame->show();
    m_frame->View()->OnInitialUpdate();
    m_frame->repaint();
    return true;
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
        m_frame->RemoveRecentFile(path);
        ShowMessage(QStringLiteral("Cannot open %1.").arg(QFileInfo(path).fileName()));
        return false;
    }
    m_frame->AddRecentFile(m_document->GetPathName());
    m_frame->View()->OnInitialUpdate();
    return true;
}
