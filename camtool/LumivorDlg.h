#pragma once
// Lumivor's main window: the robot address, picture kind, colour-detection display, aspect
// ratio, sound and AVI file, and the three commands Preview, Start Capture and Test LAN, each
// of which runs to its end inside its button handler: the command itself as a job of the
// dialog's link worker, while the handler goes on handling this thread's events (drawing, the
// stop keys).

#include <QDialog>
#include <QIcon>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "avi/AviWriter.h"
#include "camtool/CameraSession.h"
#include "camtool/CameraSetup.h"
#include "camtool/DialogCommandUi.h"
#include "camtool/NewestOnly.h"
#include "platform/AddressText.h"
#include "platform/HandOff.h"
#include "platform/LinkWorker.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class PreviewWindow;

inline constexpr char kMessageNoAudio[] = "No audio device\nTurn off audio and try again";
inline constexpr char kMessageRangePrompt[] = "Please enter an integer between 0 and 255.";
inline constexpr char kAboutButtonText[] = "&About...";
inline constexpr int kAboutCommandId = 16;

class CLumivorDlg : public QDialog {
public:
    explicit CLumivorDlg(QWidget* parent = nullptr);
    ~CLumivorDlg() override;

    // Controls into fields, in the fixed order; an address byte outside 0..255 shows the range
    // prompt, takes the focus and fails. Then the set-up and the address for one command.
    [[nodiscard]] bool BuildSetup(CameraSetup& setup, RobotAddress& address);
    [[nodiscard]] bool ConnectRobot(const RobotAddress& address);
    void DisconnectRobot();

    void OnPreview();
    void OnStartCapture();
    void OnTestLan();
    void OnSysCommand(int commandId);
    // Asks for the AVI file with a save dialog; the box keeps its name on Cancel.
    void OnBrowse();

    // The address to show, as given on the command line; it replaces the stored one.
    void SetAddress(const RobotAddress& address);

    // Asked by Start Capture for the compressor; the compressor dialog unless replaced.
    void SetCompressorChooser(CompressorChooser chooser) { m_chooser = std::move(chooser); }

    // For tests: the commands' session, the status window while a command runs, the last
    // preview window's frames.
    [[nodiscard]] CameraSession& Session() { return *m_session; }
    [[nodiscard]] DialogCommandUi& Ui() { return m_ui; }
    [[nodiscard]] int PreviewFramesShown() const { return m_previewFramesShown; }
    [[nodiscard]] bool PreviewSaidFinishingSound() const { return m_previewSaidFinishingSound; }
    // Called on this thread at every stop test of the commands' loops, just before the stop
    // keys are read: tests that act between passes.
    void SetPassHook(std::function<void()> hook) { m_passHook = std::move(hook); }
    [[nodiscard]] bool CommandRunning() const { return m_commandRunning; }
    // For measuring: the longest stretch a command has worked on the robot between two stop
    // tests or calls to this thread, which would have held this thread had it run the commands.
    [[nodiscard]] double LongestCommandStretchMs() const { return m_longestCommandStretchMs; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Closing remembers the choices for the next start.
    void done(int result) override;

private:
    void CreateControls();
    void ConnectControls();
    void LoadAddressFromProfile();
    void LoadChoicesFromProfile();
    void SaveChoicesToProfile();
    void ReadChoiceControls();
    void ProposeAviName(const QString& folder);
    void LoadControls();
    [[nodiscard]] bool SaveControls();
    [[nodiscard]] bool SaveAddressByte(QLineEdit* edit, std::uint8_t& field);
    using Command = std::function<void(CommandUi& ui, HandOff& onUi)>;
    // Runs the command on the worker and returns when it ended; this thread handles its events
    // meanwhile. The command reaches the windows through `ui` and `onUi` only.
    void RunCommand(const Command& command);
    void ShowPreviewWindow(PreviewWindow& window, const CameraSetup& setup);
    // The command's thread, once the link is open: the loop, then the closing.
    void RunPreview(CameraSetup& setup, PreviewWindow& window, CommandUi& ui, HandOff& onUi);
    void ShowAbout();

    // The choices as the controls last held them.
    ColourMode m_colourMode = ColourMode::None;
    QString m_aviFile;  // a time-stamped name in the videos folder unless chosen
    RobotAddress m_address = kDefaultRobotAddress;  // dotted order
    bool m_keepAspectRatio = true;
    PictureKind m_pictureKind = PictureKind::Yuv10;
    bool m_audio = true;
    QIcon m_icon;

    std::array<QLineEdit*, 4> m_addressEdits{};
    QLineEdit* m_aviFileEdit = nullptr;
    QPushButton* m_browseButton = nullptr;
    QPlainTextEdit* m_lanStats = nullptr;  // the last LAN test's statistics, read-only
    QButtonGroup* m_colourGroup = nullptr;
    QButtonGroup* m_kindGroup = nullptr;
    QCheckBox* m_aspectCheck = nullptr;
    QCheckBox* m_audioCheck = nullptr;
    QPushButton* m_previewButton = nullptr;
    QPushButton* m_captureButton = nullptr;
    QPushButton* m_testLanButton = nullptr;
    QPushButton* m_aboutButton = nullptr;

    // The link, writer, statistics and latest frame of the dialog's commands.
    std::unique_ptr<CameraSession> m_session;
    DialogCommandUi m_ui;
    CompressorChooser m_chooser;
    int m_previewFramesShown = 0;
    bool m_previewSaidFinishingSound = false;
    bool m_commandRunning = false;
    double m_longestCommandStretchMs = 0;
    std::function<void()> m_passHook;
    // The preview's newest composed picture, from the command's thread to the window.
    NewestOnly<std::vector<std::uint8_t>> m_previewFrame;
    std::vector<std::uint8_t> m_previewFrameShown;
    // Runs the commands; last, so that it stops before what its jobs use goes.
    LinkWorker m_worker;
};
