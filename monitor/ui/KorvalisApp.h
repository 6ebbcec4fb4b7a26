#pragma once
// The monitor's application object: profile and captions, the document, the main frame, and
// the About command.

#include <QObject>
#include <QStringList>

#include <memory>

class CKorvaDoc;
class CMainFrame;

inline constexpr char kKorvalisTitle[] = "AIBO Korvalis!";

class CKorvalisApp : public QObject {
    Q_OBJECT
public:
    CKorvalisApp();
    ~CKorvalisApp() override;

    // Start-up with the program's arguments (without the program name): "--address A.B.C.D"
    // puts that address into the connection dialog; a file name opens that document instead of
    // asking. An unattended run adds --connect (the dialog counts as confirmed) and the other
    // options ParseKorvalisOptions reads (--poll, --record, --live, ...). False when the program
    // ends at once: the user cancelled the connection dialog, or ExitCode says what failed.
    [[nodiscard]] bool InitInstance(const QStringList& arguments);
    // After the message loop: prints the --stats line; a --record recording that lost data
    // sets the exit code.
    void ExitInstance();
    // --quit-after has run out; the message loop need not (or no longer) run.
    [[nodiscard]] bool QuitRequested() const { return m_quitRequested; }
    // What the program returns when InitInstance failed: 0 when the user cancelled, 2 for a
    // wrong command line, 1 when an unattended connection failed (however the run ended),
    // the document named cannot be opened or the recording cannot be made. After
    // ExitInstance: 1 when the --record recording stopped on a failed write or could not be
    // saved, or an unattended run lost its connection without --reconnect.
    [[nodiscard]] int ExitCode() const { return m_exitCode; }

    // SIGINT or SIGTERM: closes the link, lets queued sound finish (at most 1 s) and ends the
    // message loop; ExitInstance still prints the --stats line.
    void OnStopSignal();

    void OnAppAbout();
    // Ctrl+N: the connection dialog again, then the view's set-up again.
    void OnFileNew();
    // Opens path as the document and runs the view's set-up again; false if it cannot.
    bool OpenDocumentFile(const QString& path);

    [[nodiscard]] CMainFrame* MainFrame() const { return m_frame.get(); }
    // The open document, or nullptr before InitInstance made it.
    [[nodiscard]] CKorvaDoc* Document() const { return m_document.get(); }

private:
    void StartQuitTimer(int afterMs);
    void QuitNow();
    // An unattended run's connection is lost without --reconnect: says why and ends with 1.
    void OnLinkLost(const QString& reason);

    bool m_printStats = false;
    bool m_recordsSession = false;  // --record
    bool m_quitRequested = false;
    int m_exitCode = 0;

    std::unique_ptr<CKorvaDoc> m_document;
    std::unique_ptr<CMainFrame> m_frame;
};
