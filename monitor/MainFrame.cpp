/*
 * Builds the main window and connects its menus and shortcuts to the document, the application and
 * itself. Opening a file goes through CKorvalisApp, which calls back to add or remove the path in
 * the recent-file list; saving is handled here with the document directly. A change to that list
 * is written to the profile and then shown by rebuilding the menu items. The caption follows the
 * document's title signal.
 */
#include "monitor/MainFrame.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QMenuBar>

#include "monitor/KorvaDoc.h"
#include "monitor/KorvaView.h"
#include "monitor/KorvalisApp.h"
#include "monitor/LinkStatusBar.h"
#include "monitor/LinkWatch.h"
#include "monitor/Resources.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"

CMainFrame::CMainFrame(CKorvalisApp& app, CKorvaDoc& document) : m_app(app), m_document(document) {
    setObjectName(QStringLiteral("mainFrame"));
    InitMonitorResources();
    setWindowIcon(QIcon(QStringLiteral(":/monitor/korvalis.xpm")));
    m_view = new CKorvaView(document, this);
    setCentralWidget(m_view);
    m_statusBar = new CLinkStatusBar(this);
    setStatusBar(m_statusBar);
    // Must exist before CreateMenus, because the reconnect item passes its stored setting to the
    // link watch as soon as it is made.
    m_linkWatch = new CLinkWatch(document, *m_view, *m_statusBar, this);
    CreateMenus();
    CreateAccelerators();

    connect(&document, &CKorvaDoc::TitleChanged, this, &CMainFrame::UpdateCaption);

    // Comes after CreateMenus, since rebuilding the items needs the menu, the placeholder and the
    // closing separator.
    m_recentFiles.ReadList();
    RebuildRecentFileItems();
    // The signal reports later changes; the first caption has to be set by hand.
    UpdateCaption(document.GetTitle());
    resize(sizeHint());
}

void CMainFrame::CreateMenus() {
    m_aiboMenu = menuBar()->addMenu(QStringLiteral("&Aibo"));
    QAction* connectItem = m_aiboMenu->addAction(QStringLiteral("&Connect..."));
    connectItem->setObjectName(QStringLiteral("command32776"));
    connect(connectItem, &QAction::triggered, &m_document, &CKorvaDoc::OnConnect);
    // With no action to go before, the item is appended, which puts it right under Connect.
    CreateReconnectItem(nullptr);
    m_aiboMenu->addSeparator();
    m_recentPlaceholder = m_aiboMenu->addAction(QStringLiteral("Recent File"));
    m_recentPlaceholder->setObjectName(QStringLiteral("command57616"));
    m_recentPlaceholder->setEnabled(false);
    m_recentEnd = m_aiboMenu->addSeparator();
    QAction* exitItem = m_aiboMenu->addAction(QStringLiteral("E&xit"));
    exitItem->setObjectName(QStringLiteral("command57665"));
    connect(exitItem, &QAction::triggered, this, &QWidget::close);

    QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    QAction* launch = tools->addAction(QStringLiteral("Launch &Lumivor"));
    launch->setObjectName(QStringLiteral("command32774"));
    connect(launch, &QAction::triggered, &m_document, &CKorvaDoc::OnLaunchCamera);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    QAction* about = help->addAction(QStringLiteral("&About Korvalis..."));
    about->setObjectName(QStringLiteral("command57664"));
    connect(about, &QAction::triggered, &m_app, &CKorvalisApp::OnAppAbout);
}

// Only New, Open and Save have handlers; the editing and pane keys of the table find none.
void CMainFrame::CreateAccelerators() {
    auto* newFile = new QAction(this);
    newFile->setObjectName(QStringLiteral("command57600"));
    newFile->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    connect(newFile, &QAction::triggered, &m_app, &CKorvalisApp::OnFileNew);
    // These actions are in no menu, so adding them to the window is what makes their shortcuts
    // work.
    addAction(newFile);

    auto* openFile = new QAction(this);
    openFile->setObjectName(QStringLiteral("command57601"));
    openFile->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(openFile, &QAction::triggered, this, &CMainFrame::OnFileOpen);
    addAction(openFile);

    auto* saveFile = new QAction(this);
    saveFile->setObjectName(QStringLiteral("command57603"));
    saveFile->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(saveFile, &QAction::triggered, this, &CMainFrame::OnFileSave);
    addAction(saveFile);
}

void CMainFrame::OnFileOpen() {
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Open"), QString(),
                                                      QStringLiteral("All Files (*.*)"));
    if (!path.isEmpty()) {
        m_app.OpenDocumentFile(path);
    }
}

void CMainFrame::OnFileSave() {
    // A document that already has a path is saved there without asking; a cancelled dialog saves
    // nothing.
    QString path = m_document.GetPathName();
    if (path.isEmpty()) {
        path = QFileDialog::getSaveFileName(this, QStringLiteral("Save As"), m_document.GetTitle(),
                                            QStringLiteral("All Files (*.*)"));
        if (path.isEmpty()) {
            return;
        }
    }
    if (!m_document.OnSaveDocument(path)) {
        ShowMessage(QStringLiteral("Cannot save %1.").arg(QDir::toNativeSeparators(path)));
        return;
    }
    AddRecentFile(m_document.GetPathName());
}

void CMainFrame::AddRecentFile(const QString& path) {
    m_recentFiles.Add(path);
    m_recentFiles.WriteList();
    RebuildRecentFileItems();
}

void CMainFrame::RemoveRecentFile(const QString& path) {
    m_recentFiles.Remove(path);
    m_recentFiles.WriteList();
    RebuildRecentFileItems();
}

// The greyed "Recent File" item stands in for an empty list; otherwise the files take its
// place, numbered from 1.
void CMainFrame::RebuildRecentFileItems() {
    for (QAction* item : m_recentItems) {
        m_aiboMenu->removeAction(item);
        // Deleted later, not at once: choosing a recent file leads through OpenDocumentFile back
        // to here while that item's own signal is still being delivered.
        item->deleteLater();
    }
    m_recentItems.clear();
    const QStringList& files = m_recentFiles.Files();
    m_recentPlaceholder->setVisible(files.isEmpty());
    for (qsizetype i = 0; i < files.size(); ++i) {
        // Copied for the lambda, because opening the file changes the list that files refers to.
        const QString path = files[i];
        auto* item = new QAction(
            QStringLiteral("&%1 %2").arg(i + 1).arg(QString(path).replace('&', "&&")), m_aiboMenu);
        item->setObjectName(QStringLiteral("recentFile%1").arg(i + 1));
        connect(item, &QAction::triggered, this, [this, path] { m_app.OpenDocumentFile(path); });
        // Inserting before the fixed separator keeps the files in list order, between the
        // placeholder and Exit.
        m_aiboMenu->insertAction(m_recentEnd, item);
        m_recentItems.append(item);
    }
}

void CMainFrame::CreateReconnectItem(QAction* before) {
    auto* item = new QAction(QStringLiteral("&Reconnect Automatically"), m_aiboMenu);
    item->setObjectName(QStringLiteral("reconnectAutomatically"));
    item->setCheckable(true);
    const QString section = QStringLiteral("Settings");
    const QString entry = QString::fromLatin1(kReconnectEntry);
    // A missing entry counts as off. The check mark is set before toggled is connected, so loading
    // the setting doesn't write it back; that is why the link watch is told separately on the next
    // line.
    item->setChecked(ReadProfileString(section, entry, QStringLiteral("0")) == QStringLiteral("1"));
    m_linkWatch->SetAutoReconnect(item->isChecked());
    connect(item, &QAction::toggled, this, [this, section, entry](bool on) {
        m_linkWatch->SetAutoReconnect(on);
        WriteProfileString(section, entry, on ? QStringLiteral("1") : QStringLiteral("0"));
    });
    m_aiboMenu->insertAction(before, item);
}

void CMainFrame::UpdateCaption(const QString& documentTitle) {
    setWindowTitle(documentTitle + QStringLiteral(" - ") + QString::fromUtf8(kFrameTitle));
}
