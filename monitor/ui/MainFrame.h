#pragma once
// The main window: menu 128, the New/Open/Save accelerators, the recent-file list and the
// caption "<document title> - Korvalis"; the form view fills it.

#include <QMainWindow>

#include <string>
#include <vector>

#include "monitor/ui/RecentFileList.h"

class CKorvaDoc;
class CKorvaView;
class CFormScroller;
class CLinkStatusBar;
class CLinkWatch;
class CLiveShare;
struct LiveEndpoint;
class QAction;
class QMenu;
class QScreen;

inline constexpr int kRecentFileCount = 4;
inline constexpr int kZoomSteps[] = {100, 150, 200, 300};  // per cent

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrame(CKorvaDoc& document);
    // Viewers are let go while the status bar that counts them still stands.
    ~CMainFrame() override;

    [[nodiscard]] CKorvaView* View() const { return m_view; }
    [[nodiscard]] CLinkStatusBar* LinkStatusBar() const { return m_statusBar; }
    [[nodiscard]] CLinkWatch* LinkWatch() const { return m_linkWatch; }
    [[nodiscard]] CFormScroller* FormScroller() const { return m_scroller; }

    void AddRecentFile(const QString& path);
    void RemoveRecentFile(const QString& path);
    // The form's first update: the window shrinks, if needed, to fit the form (with the scroll
    // bars its screen makes it need); it never grows.
    void ShrinkToFit();

    void OnFileOpen();
    // Save writes the session report into the document (named on the command line, opened or
    // saved to before) without asking; without a document, and for Save As, it asks where
    // (and before replacing a file).
    void OnFileSave();
    void OnFileSaveAs();

    // "View > Zoom": the form at 100, 150, 200 or 300 %, remembered for the next run; the
    // window fits the form as far as the screen allows and scrolls the rest.
    void SetZoomPercent(int percent);
    void OnZoomIn();
    void OnZoomOut();

    // "Aibo > Record Session...": asks where, then records until it is chosen again (or the
    // window closes, or a write fails). StartRecording says why when the file cannot be made,
    // StopRecording when the file is not complete. A file at path is replaced only when
    // replace says so (the file dialog asked, or --overwrite was given).
    void OnRecordSession(bool on);
    [[nodiscard]] bool StartRecording(const QString& path, bool replace);
    void StopRecording();
    // A recording of this run stopped on a failed write or could not be saved.
    [[nodiscard]] bool RecordingLost() const { return m_recordingLost; }

    // An unattended run's own "Reconnect Automatically" (--reconnect): the profile's choice
    // is neither used nor changed by this run, so that a choice made in the window once does
    // not change later unattended runs.
    void UseReconnectChoiceOfThisRun(bool on);

    // "Aibo > Share Live": serves the session to live viewers at 127.0.0.1:8765 while checked,
    // remembered for the next run. When it cannot listen, a message says why and the item
    // stays unchecked.
    void OnShareLive(bool on);
    // Shares again when the last window run left it on (a window run without --live).
    void ResumeSharingLive();
    // A run's own --live: serves at its endpoint, leaving the remembered choice as it is;
    // false when it cannot listen (the message says why).
    [[nodiscard]] bool ShareLiveOfThisRun(const LiveEndpoint& endpoint,
                                          const std::vector<std::string>& origins);
    [[nodiscard]] CLiveShare* LiveShare() const { return m_liveShare; }

signals:
    // "Help > About Korvalis...", Ctrl+N, and a file chosen to open (Ctrl+O or a recent file):
    // the application's own commands, for whoever made the frame to answer.
    void AboutRequested();
    void NewFileRequested();
    void OpenFileRequested(const QString& path);

protected:
    void closeEvent(QCloseEvent* event) override;
    // The window manager's frame is known once the window is shown: the fit counts it then.
    void showEvent(QShowEvent* event) override;

private:
    void CreateMenus();
    void CreateAccelerators();
    void CreateViewMenu();
    // Zoom and position from the last run; a position off every screen is ignored, one partly
    // off its screen is moved onto it.
    void RestoreWindowPlace();
    // Sizes the window for the whole form, bounded by its screen's available area, and moves
    // it wholly onto that area.
    void FitToScreen();
    // The size that shows the whole form on screen, bounded by its available area, with room
    // for the scroll bars that reach the rest.
    [[nodiscard]] QSize FittedSizeOn(const QScreen& screen);
    void RebuildRecentFileItems();
    void UpdateCaption(const QString& documentTitle);
    void SaveReportTo(const QString& path);
    // "Aibo > Reconnect Automatically", kept in the profile.
    void CreateReconnectItem(QAction* before);
    void CreateRecordItem();
    void CreateShareLiveItem();
    [[nodiscard]] bool StartSharing(const LiveEndpoint& endpoint,
                                    const std::vector<std::string>& origins);

    CKorvaDoc& m_document;
    CKorvaView* m_view = nullptr;
    CFormScroller* m_scroller = nullptr;
    CLinkStatusBar* m_statusBar = nullptr;
    CLinkWatch* m_linkWatch = nullptr;
    QMenu* m_aiboMenu = nullptr;
    QAction* m_recordItem = nullptr;
    QAction* m_reconnectItem = nullptr;
    QAction* m_shareLiveItem = nullptr;
    bool m_shareLiveKeptInProfile = true;
    CLiveShare* m_liveShare = nullptr;
    bool m_reconnectKeptInProfile = true;
    QAction* m_recentPlaceholder = nullptr;
    QAction* m_recentEnd = nullptr;  // the separator after the recent files
    QList<QAction*> m_recentItems;
    CRecentFileList m_recentFiles{kRecentFileCount};
    QList<QAction*> m_zoomItems;  // one a zoom step, checked at the current one
    bool m_recordingLost = false;
    bool m_shownOnce = false;
};
