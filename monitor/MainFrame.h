#pragma once
// The main window: menu 128, the New/Open/Save accelerators, the recent-file list and the
// caption "<document title> - Korvalis"; the form view fills it.

#include <QMainWindow>

#include "monitor/RecentFileList.h"

class CKorvaDoc;
class CKorvaView;
class CKorvalisApp;
class CLinkStatusBar;
class CLinkWatch;
class QAction;
class QMenu;

inline constexpr char kFrameTitle[] = "Korvalis";
inline constexpr int kRecentFileCount = 4;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    CMainFrame(CKorvalisApp& app, CKorvaDoc& document);

    [[nodiscard]] CKorvaView* View() const { return m_view; }
    [[nodiscard]] CLinkStatusBar* LinkStatusBar() const { return m_statusBar; }
    [[nodiscard]] CLinkWatch* LinkWatch() const { return m_linkWatch; }

    void AddRecentFile(const QString& path);
    void RemoveRecentFile(const QString& path);

    void OnFileOpen();
    void OnFileSave();

private:
    void CreateMenus();
    void CreateAccelerators();
    void RebuildRecentFileItems();
    void UpdateCaption(const QString& documentTitle);
    // "Aibo > Reconnect Automatically", kept in the profile.
    void CreateReconnectItem(QAction* before);

    CKorvalisApp& m_app;
    CKorvaDoc& m_document;
    CKorvaView* m_view = nullptr;
    CLinkStatusBar* m_statusBar = nullptr;
    CLinkWatch* m_linkWatch = nullptr;
    QMenu* m_aiboMenu = nullptr;
    QAction* m_recentPlaceholder = nullptr;
    QAction* m_recentEnd = nullptr;  // the separator after the recent files
    QList<QAction*> m_recentItems;
    CRecentFileList m_recentFiles{kRecentFileCount};
};
