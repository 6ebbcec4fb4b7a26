/*
 * Builds the main window around the form view and turns menu items and keys into calls on the
 * document, the link watch and the live sharing. Zoom, position and first show all end in
 * FitToScreen, which sizes the window from the form and its screen. Saving a report leads through
 * SaveReportTo into the recent-file list, which is written and shown again at each change.
 * Recording and sharing have one path to start and one to stop, used by the menu, by run options
 * and by closing alike, and the checked items are set from the outcome. Settings are kept in the
 * profile unless a run brings its own.
 */
#include "monitor/ui/MainFrame.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLayout>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>
#include <iterator>

#include "monitor/core/KorvalisOptions.h"
#include "monitor/core/ProgramName.h"
#include "monitor/core/WindowFit.h"
#include "monitor/ui/FormScroller.h"
#include "monitor/ui/KorvaDoc.h"
#include "monitor/ui/KorvaView.h"
#include "monitor/ui/LinkStatusBar.h"
#include "monitor/ui/LinkWatch.h"
#include "monitor/ui/LiveShare.h"
#include "monitor/ui/Resources.h"
#include "monitor/ui/SessionReportSave.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"

namespace {

const QString kWindowSection = QStringLiteral("Window");
const QString kZoomEntry = QStringLiteral("Zoom");
const QString kPositionEntry = QStringLiteral("Position");  // "x,y" of the frame, pixels
const QString kSettingsSection = QStringLiteral("Settings");
const QString kShareLiveEntry = QStringLiteral("ShareLive");  // "1" while shared
constexpr int kVisibleCorner = 40;  // pixels of the window's corner that must be on a screen

}  // namespace

// The order matters: the view comes before what wraps or watches it, and the link watch before the
// menus, since CreateReconnectItem sets it at once. The recent files need the menu's separator,
// and RestoreWindowPlace needs the zoom items.
CMainFrame::CMainFrame(CKorvaDoc& document) : m_document(document) {
    setObjectName(QStringLiteral("mainFrame"));
    InitMonitorResources();
    setWindowIcon(QIcon(QStringLiteral(":/monitor/korvalis.xpm")));
    m_view = new CKorvaView(document, this);
    m_scroller = new CFormScroller(m_view, this);
    setCentralWidget(m_scroller);
    m_statusBar = new CLinkStatusBar(this);
    setStatusBar(m_statusBar);
    m_linkWatch = new CLinkWatch(document, *m_view, *m_statusBar, this);
    m_liveShare = new CLiveShare(document.Session(), this);
    // Stop signals after its server is gone, so both texts are then empty and this same handler
    // clears the field and its tooltip.
    connect(m_liveShare, &CLiveShare::StatusChanged, this, [this] {
        m_statusBar->SetField(kStatusLive, m_liveShare->StatusTexts());
        m_statusBar->SetLiveToolTip(m_liveShare->ExposureText());
    });
    CreateMenus();
    CreateAccelerators();

    connect(&document, &CKorvaDoc::TitleChanged, this, &CMainFrame::UpdateCaption);
    // Queued: the tick that noticed the failure ends before the link is waited for.
    connect(m_linkWatch, &CLinkWatch::RecordingFailed, this, &CMainFrame::StopRecording,
            Qt::QueuedConnection);

    m_recentFiles.ReadList();
    RebuildRecentFileItems();
    UpdateCaption(document.GetTitle());
    RestoreWindowPlace();
}

// Stop emits StatusChanged, whose handler writes to the status bar. Left to the sharing object's
// own destructor, that would happen while the base class is deleting the child widgets.
CMainFrame::~CMainFrame() {
    m_liveShare->Stop();
}

void CMainFrame::CreateMenus() {
    m_aiboMenu = menuBar()->addMenu(QStringLiteral("&Aibo"));
    QAction* connectItem = m_aiboMenu->addAction(QStringLiteral("&Connect..."));
    connectItem->setObjectName(QStringLiteral("connectAction"));
    connect(connectItem, &QAction::triggered, &m_document, &CKorvaDoc::OnConnect);
    // With no item to stand before, it is appended, which puts it right after Connect.
    CreateReconnectItem(nullptr);
    CreateRecordItem();
    CreateShareLiveItem();
    m_aiboMenu->addSeparator();
    QAction* saveItem = m_aiboMenu->addAction(QStringLiteral("&Save Report"));
    saveItem->setObjectName(QStringLiteral("saveReportAction"));
    // Shown in the menu only: two actions answering Ctrl+S in the same window are ambiguous to Qt,
    // and neither would be triggered.
    saveItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    saveItem->setShortcutContext(Qt::WidgetShortcut);  // the accelerator below owns the key
    connect(saveItem, &QAction::triggered, this, &CMainFrame::OnFileSave);
    QAction* saveAsItem = m_aiboMenu->addAction(QStringLiteral("Save Report &As..."));
    saveAsItem->setObjectName(QStringLiteral("saveReportAsAction"));
    saveAsItem->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    connect(saveAsItem, &QAction::triggered, this, &CMainFrame::OnFileSaveAs);
    m_aiboMenu->addSeparator();
    // The placeholder and the separator after it mark the place of the recent files;
    // RebuildRecentFileItems hides the one and inserts before the other.
    m_recentPlaceholder = m_aiboMenu->addAction(QStringLiteral("Recent File"));
    m_recentPlaceholder->setObjectName(QStringLiteral("recentFilePlaceholder"));
    m_recentPlaceholder->setEnabled(false);
    m_recentEnd = m_aiboMenu->addSeparator();
    QAction* exitItem = m_aiboMenu->addAction(QStringLiteral("E&xit"));
    exitItem->setObjectName(QStringLiteral("exitAction"));
    // Exit closes the window instead of quitting, so closeEvent still stops the recording and
    // stores the position.
    connect(exitItem, &QAction::triggered, this, &QWidget::close);

    CreateViewMenu();

    QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    QAction* launch = tools->addAction(QStringLiteral("Launch &Lumivor"));
    launch->setObjectName(QStringLiteral("launchLumivorAction"));
    connect(launch, &QAction::triggered, &m_document, &CKorvaDoc::OnLaunchCamera);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    QAction* about = help->addAction(QStringLiteral("&About Korvalis..."));
    about->setObjectName(QStringLiteral("aboutAction"));
    connect(about, &QAction::triggered, this, &CMainFrame::AboutRequested);
}

// Window-wide keys for the three file commands, answered wherever the focus is.
void CMainFrame::CreateAccelerators() {
    auto* newFile = new QAction(this);
    newFile->setObjectName(QStringLiteral("newAction"));
    newFile->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    connect(newFile, &QAction::triggered, this, &CMainFrame::NewFileRequested);
    // The action is in no menu; adding it to the frame is what makes its key work.
    addAction(newFile);

    auto* openFile = new QAction(this);
    openFile->setObjectName(QStringLiteral("openAction"));
    openFile->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(openFile, &QAction::triggered, this, &CMainFrame::OnFileOpen);
    addAction(openFile);

    auto* saveFile = new QAction(this);
    saveFile->setObjectName(QStringLiteral("saveAction"));
    saveFile->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(saveFile, &QAction::triggered, this, &CMainFrame::OnFileSave);
    addAction(saveFile);
}

void CMainFrame::CreateViewMenu() {
    QMenu* zoom = menuBar()->addMenu(QStringLiteral("&View"))->addMenu(QStringLiteral("&Zoom"));
    auto* steps = new QActionGroup(this);
    for (const int percent : kZoomSteps) {
        QAction* item = zoom->addAction(QStringLiteral("%1 %").arg(percent));
        // SetZoomPercent finds the item to check by this name, so the two patterns must stay the
        // same.
        item->setObjectName(QStringLiteral("zoom%1").arg(percent));
        item->setCheckable(true);
        // Matches the view's initial zoom; RestoreWindowPlace moves the mark when another zoom was
        // stored.
        item->setChecked(percent == 100);
        steps->addAction(item);
        connect(item, &QAction::triggered, this, [this, percent] { SetZoomPercent(percent); });
        m_zoomItems.append(item);
    }
    zoom->addSeparator();
    QAction* zoomIn = zoom->addAction(QStringLiteral("Zoom &In"));
    zoomIn->setObjectName(QStringLiteral("zoomIn"));
    // Ctrl++ is Ctrl+Shift+= on many keyboards; Ctrl+= does the same.
    zoomIn->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    connect(zoomIn, &QAction::triggered, this, &CMainFrame::OnZoomIn);
    QAction* zoomOut = zoom->addAction(QStringLiteral("Zoom &Out"));
    zoomOut->setObjectName(QStringLiteral("zoomOut"));
    zoomOut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    connect(zoomOut, &QAction::triggered, this, &CMainFrame::OnZoomOut);
    QAction* actualSize = zoom->addAction(QStringLiteral("&Actual Size"));
    actualSize->setObjectName(QStringLiteral("zoomReset"));
    actualSize->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    connect(actualSize, &QAction::triggered, this, [this] { SetZoomPercent(100); });
}

// Takes only the listed steps: a stored 120, say, changes neither the view nor the profile.
void CMainFrame::SetZoomPercent(int percent) {
    if (std::find(std::begin(kZoomSteps), std::end(kZoomSteps), percent) == std::end(kZoomSteps)) {
        return;
    }
    for (QAction* item : m_zoomItems) {
        item->setChecked(item->objectName() == QStringLiteral("zoom%1").arg(percent));
    }
    WriteProfileString(kWindowSection, kZoomEntry, QString::number(percent));
    // Choosing the current step again stores it but does not refit, so a window size set by hand
    // is kept.
    if (percent == m_view->ZoomPercent()) {
        return;
    }
    m_view->SetZoomPercent(percent);
    FitToScreen();
}

namespace {

ScreenRect ToScreenRect(const QRect& r) {
    return {r.x(), r.y(), r.width(), r.height()};
}

// The screen under the window's middle; the primary one when it is on none.
QScreen* ScreenOf(const QWidget& window) {
    QScreen* screen = QGuiApplication::screenAt(window.frameGeometry().center());
    return screen != nullptr ? screen : QGuiApplication::primaryScreen();
}

}  // namespace

// Works out a size without applying it, so that ShrinkToFit can use it as an upper bound and
// FitToScreen as the size itself.
QSize CMainFrame::FittedSizeOn(const QScreen& screen) {
    if (layout() != nullptr) {
        // A zoom just set can leave the layout with an update pending; without this the size hints
        // below could still be the old ones.
        layout()->activate();
    }
    const QRect area = screen.availableGeometry();
    // The window manager's frame, known once the window has been shown.
    const QSize frameExtra = frameGeometry().size() - size();
    // resize() counts without the frame, so the frame is taken off the room first: 1920 x 1040
    // available with a frame adding 2 x 32 leaves 1918 x 1008. Before the first show the
    // difference is usually zero.
    const ScreenRect inside{area.x(), area.y(), area.width() - frameExtra.width(),
                            area.height() - frameExtra.height()};
    const int scrollBarExtent = m_scroller->verticalScrollBar()->sizeHint().width();
    // As wide as the form: the status bar's texts take the room they are given.
    const ScreenRect natural{0, 0, m_scroller->sizeHint().width(), sizeHint().height()};
    const ScreenRect fitted = FittedWindowSize(natural, scrollBarExtent, inside);
    return {fitted.width, fitted.height};
}

void CMainFrame::ShrinkToFit() {
    if (const QScreen* screen = ScreenOf(*this); screen != nullptr) {
        // The smaller value is taken for width and height separately: a 900 x 700 window with a
        // fitted size of 800 x 750 becomes 800 x 700.
        resize(size().boundedTo(FittedSizeOn(*screen)));
    }
}

void CMainFrame::FitToScreen() {
    // The form has a fixed size: the window takes what it needs, larger or smaller.
    const QScreen* screen = ScreenOf(*this);
    // Without any screen there is nothing to fit to, and size and position stay as they are.
    if (screen == nullptr) {
        return;
    }
    const QSize fitted = FittedSizeOn(*screen);
    resize(fitted);

    const QRect area = screen->availableGeometry();
    const QSize frameExtra = frameGeometry().size() - size();
    // Built from the size just asked for, not read back, since the window system may apply a
    // resize later. pos() includes the frame, so the frame's share is added to the size as well.
    const ScreenRect frame{pos().x(), pos().y(), fitted.width() + frameExtra.width(),
                           fitted.height() + frameExtra.height()};
    const ScreenRect placed = PlacedOnScreen(frame, ToScreenRect(area));
    // A window that is already wholly on the screen stays where the window manager put it.
    if (placed.x != frame.x || placed.y != frame.y) {
        move(placed.x, placed.y);
    }
}

// Relies on kZoomSteps ascending: the first step above the current one is the next, so 150 goes to
// 200, and at 300 nothing happens.
void CMainFrame::OnZoomIn() {
    for (const int percent : kZoomSteps) {
        if (percent > m_view->ZoomPercent()) {
            SetZoomPercent(percent);
            return;
        }
    }
}

// Searches from the largest step down, so the first smaller one is the nearest: 200 goes to 150,
// and at 100 nothing happens.
void CMainFrame::OnZoomOut() {
    for (auto step = std::rbegin(kZoomSteps); step != std::rend(kZoomSteps); ++step) {
        if (*step < m_view->ZoomPercent()) {
            SetZoomPercent(*step);
            return;
        }
    }
}

void CMainFrame::RestoreWindowPlace() {
    bool isNumber = false;
    const int percent = ReadProfileString(kWindowSection, kZoomEntry).toInt(&isNumber);
    // A missing or unreadable entry fails the conversion and leaves the initial 100. A number that
    // is not a step is turned away by SetZoomPercent.
    if (isNumber && percent != 100) {
        SetZoomPercent(percent);
    }
    const QStringList place = ReadProfileString(kWindowSection, kPositionEntry).split(',');
    bool xIsNumber = false;
    bool yIsNumber = false;
    // value() gives an empty string for a missing part, so a short entry is read without harm and
    // then rejected by the size check. For "100,60" the point tested is 140,100.
    const QPoint at(place.value(0).toInt(&xIsNumber), place.value(1).toInt(&yIsNumber));
    // A screen unplugged since then would leave the window where nobody sees it.
    if (place.size() == 2 && xIsNumber && yIsNumber &&
        QGuiApplication::screenAt(at + QPoint(kVisibleCorner, kVisibleCorner)) != nullptr) {
        move(at);
    }
    // Fits after the move, because the screen is chosen by where the window now is; the fit made
    // by the zoom above used the earlier place.
    FitToScreen();
}

void CMainFrame::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Only the first show refits; a window hidden and shown again keeps the size the user gave it.
    if (!m_shownOnce) {
        m_shownOnce = true;
        FitToScreen();
    }
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // Done before the window goes, so that a recording's last replies are awaited and a message
    // about a failure still has its window.
    StopRecording();
    // The frame's position is stored, which is also what move() takes when the next run restores
    // it.
    WriteProfileString(kWindowSection, kPositionEntry,
                       QStringLiteral("%1,%2").arg(pos().x()).arg(pos().y()));
    QMainWindow::closeEvent(event);
}

void CMainFrame::OnFileOpen() {
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Open"), QString(),
                                                      QStringLiteral("All Files (*.*)"));
    if (!path.isEmpty()) {
        emit OpenFileRequested(path);
    }
}

void CMainFrame::OnFileSave() {
    // The document named on the command line, opened or saved before is where the report goes.
    const QString path = m_document.GetPathName();
    if (path.isEmpty()) {
        OnFileSaveAs();
        return;
    }
    SaveReportTo(path);
}

void CMainFrame::OnFileSaveAs() {
    const QString path = AskReportPath(this, ProposedReportPath());
    if (path.isEmpty()) {
        return;
    }
    // This question is asked here, unlike for recordings, where the file dialog asks it. Anything
    // but Yes leaves the file alone.
    if (QFileInfo::exists(path) &&
        ShowMessage(QStringLiteral("%1 already exists.\nDo you want to replace it?")
                        .arg(QDir::toNativeSeparators(path)),
                    MessageButtons::YesNo, this) != MessageAnswer::Yes) {
        return;
    }
    SaveReportTo(path);
}

// The recent list changes only after a successful save, and takes the path from the document,
// which by then has been given it. A failed save ends with the message.
void CMainFrame::SaveReportTo(const QString& path) {
    if (!m_document.OnSaveDocument(path, SessionReportText(m_document, *m_view))) {
        ShowMessage(QStringLiteral("Cannot save %1.").arg(QDir::toNativeSeparators(path)));
        return;
    }
    AddRecentFile(m_document.GetPathName());
}

// The list is written at once, so it does not depend on how the run ends.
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
        // Deleted later, not now: opening a recent file can lead back here while that very item is
        // still emitting its signal.
        item->deleteLater();
    }
    m_recentItems.clear();
    const QStringList& files = m_recentFiles.Files();
    m_recentPlaceholder->setVisible(files.isEmpty());
    for (qsizetype i = 0; i < files.size(); ++i) {
        // A copy, because the handler outlives this loop and the list may have changed by the time
        // the item is chosen.
        const QString path = files[i];
        // The digit after the first & is the item's key; an & in the path is doubled to show as
        // itself. A second file a&b.txt becomes "&2 a&&b.txt".
        auto* item = new QAction(
            QStringLiteral("&%1 %2").arg(i + 1).arg(QString(path).replace('&', "&&")), m_aiboMenu);
        item->setObjectName(QStringLiteral("recentFile%1").arg(i + 1));
        connect(item, &QAction::triggered, this, [this, path] { emit OpenFileRequested(path); });
        // Each one goes directly before the separator, so the files keep the list's order.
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
    // Only "1" means on, and a missing entry means off. It is set before the handler is connected,
    // so reading the profile does not write it back; the watch is therefore told directly.
    item->setChecked(ReadProfileString(section, entry, QStringLiteral("0")) == QStringLiteral("1"));
    m_linkWatch->SetAutoReconnect(item->isChecked());
    // Listens to toggled, not triggered, so that a change made by code reaches the watch too.
    connect(item, &QAction::toggled, this, [this, section, entry](bool on) {
        m_linkWatch->SetAutoReconnect(on);
        if (m_reconnectKeptInProfile) {
            WriteProfileString(section, entry, on ? QStringLiteral("1") : QStringLiteral("0"));
        }
    });
    m_aiboMenu->insertAction(before, item);
    m_reconnectItem = item;
}

void CMainFrame::UseReconnectChoiceOfThisRun(bool on) {
    // Cleared first, because setChecked can run the toggled handler, which would otherwise store
    // this run's choice.
    m_reconnectKeptInProfile = false;
    m_reconnectItem->setChecked(on);
    // Needed when the item already had this state: then toggled is not emitted, and the watch
    // would not be told.
    m_linkWatch->SetAutoReconnect(on);
}

void CMainFrame::CreateRecordItem() {
    m_recordItem = m_aiboMenu->addAction(QStringLiteral("Record &Session..."));
    m_recordItem->setObjectName(QStringLiteral("recordSession"));
    m_recordItem->setCheckable(true);
    // Triggered comes from the user's choice and not from setChecked, so StartRecording and
    // StopRecording can set the mark without calling this handler again.
    connect(m_recordItem, &QAction::triggered, this, &CMainFrame::OnRecordSession);
}

void CMainFrame::CreateShareLiveItem() {
    m_shareLiveItem = m_aiboMenu->addAction(QStringLiteral("Share &Live"));
    m_shareLiveItem->setObjectName(QStringLiteral("shareLive"));
    m_shareLiveItem->setCheckable(true);
    connect(m_shareLiveItem, &QAction::triggered, this, &CMainFrame::OnShareLive);
}

void CMainFrame::ResumeSharingLive() {
    if (ReadProfileString(kSettingsSection, kShareLiveEntry, QStringLiteral("0")) ==
        QStringLiteral("1")) {
        // Takes the menu's path, so a failure is reported and unchecks the item while the stored
        // "1" remains for the next run.
        OnShareLive(true);
    }
}

void CMainFrame::OnShareLive(bool on) {
    bool sharing = false;
    if (on) {
        sharing = StartSharing(LiveEndpoint{}, {});
    } else {
        m_liveShare->Stop();
    }
    // The click has already changed the mark; this sets it to what really happened.
    m_shareLiveItem->setChecked(sharing);
    // A port taken for a while does not undo the user's choice for later runs.
    if (m_shareLiveKeptInProfile && sharing == on) {
        // Turning it on without success gives false against true and writes nothing; turning it
        // off gives false on both sides and writes "0".
        WriteProfileString(kSettingsSection, kShareLiveEntry,
                           on ? QStringLiteral("1") : QStringLiteral("0"));
    }
}

bool CMainFrame::ShareLiveOfThisRun(const LiveEndpoint& endpoint,
                                    const std::vector<std::string>& origins) {
    // Holds for the rest of the run: later clicks on the item are not stored either.
    m_shareLiveKeptInProfile = false;
    const bool sharing = StartSharing(endpoint, origins);
    m_shareLiveItem->setChecked(sharing);
    return sharing;
}

bool CMainFrame::StartSharing(const LiveEndpoint& endpoint,
                              const std::vector<std::string>& origins) {
    // Start ends any sharing already running, so after a failure the earlier one is gone too.
    if (m_liveShare->Start(endpoint, origins)) {
        return true;
    }
    ShowMessage(
        QStringLiteral("Cannot share the session live at %1: %2.")
            .arg(QString::fromStdString(LiveEndpointText(endpoint)), m_liveShare->ErrorText()));
    return false;
}

void CMainFrame::OnRecordSession(bool on) {
    if (!on) {
        StopRecording();
        return;
    }
    // The file dialog asks before it lets an existing file be chosen.
    const QString path = AskRecordingPath(this, ProposedRecordingPath());
    // The click has already checked the item, so a cancelled dialog or a failed start must uncheck
    // it. Passing true is right because the user has agreed to the file.
    if (path.isEmpty() || !StartRecording(path, true)) {
        m_recordItem->setChecked(false);
    }
}

bool CMainFrame::StartRecording(const QString& path, bool replace) {
    // A tick that runs already keeps no replies: it ends before the recording begins.
    m_document.AwaitLink();
    if (!m_document.Session().StartRecording(path.toStdString(),
                                             m_document.GetAddressText().toStdString(), replace)) {
        // The system's reason on a line of its own, as a sentence.
        QString reason = QString::fromStdString(m_document.Session().Recording().StartFailure());
        // Turns "permission denied" into a second line, "Permission denied."; an empty reason adds
        // nothing and has no first letter to change.
        if (!reason.isEmpty()) {
            reason[0] = reason[0].toUpper();
            reason = QStringLiteral("\n%1.").arg(reason);
        }
        ShowMessage(QStringLiteral("Cannot record to %1.").arg(path) + reason);
        return false;
    }
    // Set here as well as by the click, since a recording can be started without the menu.
    m_recordItem->setChecked(true);
    m_linkWatch->ShowRecording();
    return true;
}

void CMainFrame::StopRecording() {
    // A reference, not a copy, so that the second check below sees a stop that happened during the
    // wait.
    const SessionRecording& recording = m_document.Session().Recording();
    if (!recording.IsRecording()) {
        return;
    }
    // Taken before the recording is stopped, because the messages afterwards still name the file.
    const QString path = QString::fromStdString(recording.Path());
    m_recordItem->setChecked(false);
    m_document.AwaitLink();  // the replies of a running tick still go in
    if (!recording.IsRecording()) {
        return;  // stopped while the link was awaited
    }
    if (!m_document.Session().StopRecording()) {
        // Stays set for the rest of the run, even if a later recording succeeds. An empty reason
        // means the file could not be finished; otherwise the recording had stopped earlier and
        // the message says why.
        m_recordingLost = true;
        const QString reason = QString::fromStdString(recording.StopReason());
        ShowMessage(reason.isEmpty()
                        ? QStringLiteral("Cannot save the recording %1.").arg(path)
                        : QStringLiteral("The recording %1 stopped: %2.\nWhat was recorded "
                                         "until then is kept.")
                              .arg(path, reason));
    }
    // Reached after success and failure alike, so the status bar follows the recording's end
    // either way.
    m_linkWatch->ShowRecording();
}

// Called on each title change, and once by the constructor for the title the document already has.
void CMainFrame::UpdateCaption(const QString& documentTitle) {
    setWindowTitle(documentTitle + QStringLiteral(" - ") + QString::fromUtf8(kProgramName));
}
