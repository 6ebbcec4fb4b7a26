#include "camtool/LumivorDlg.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include "KorvaBuildInfo.h"
#include "audio/RobotAudio.h"
#include "camtool/AviFileName.h"
#include "camtool/CameraConnection.h"
#include "camtool/CameraPass.h"
#include "camtool/CaptureCommand.h"
#include "camtool/CompressorDialog.h"
#include "camtool/LanTest.h"
#include "camtool/LumivorIcon.h"
#include "camtool/PreviewGeometry.h"
#include "camtool/PreviewWindow.h"
#include "camtool/RelayedCommandUi.h"
#include "platform/AddressBoxes.h"
#include "platform/DialogGroupBox.h"
#include "platform/DialogLayout.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/RobotAddressStore.h"
#include "platform/VersionText.h"
#include "platform/WaitWhileDrawing.h"

namespace {

// Wide enough for the last LAN test's figures beside the choices, and a Browse button.
constexpr int kDialogWidth = 330;   // dialog units
constexpr int kDialogHeight = 190;  // dialog units

template <typename Widget>
Widget* Place(Widget* widget, QWidget* dialog, const char* id, int x, int y, int width,
              int height) {
    if (id != nullptr) {
        widget->setObjectName(id);
    }
    PlaceInDialogUnits(widget, dialog, x, y, width, height);
    return widget;
}

// The picture kind as stored and as the kind buttons' ids: 0 JPEG, 1 YUV10.
constexpr int kChoiceJpeg = 0;
constexpr int kChoiceYuv10 = 1;

int ChoiceOf(PictureKind kind) {
    return kind == PictureKind::Jpeg ? kChoiceJpeg : kChoiceYuv10;
}

PictureKind PictureKindOf(int choice) {
    return choice == kChoiceJpeg ? PictureKind::Jpeg : PictureKind::Yuv10;
}

// The colour mode as stored and as the colour buttons' ids.
int ChoiceOf(ColourMode mode) {
    return static_cast<int>(mode);
}

ColourMode ColourModeOf(int choice) {
    return choice == ChoiceOf(ColourMode::Border) ? ColourMode::Border
           : choice == ChoiceOf(ColourMode::Side) ? ColourMode::Side
                                                  : ColourMode::None;
}

// A label wider than its place (a wider font than the dialog was drawn for) may run on into
// the empty room to its right rather than be cut off.
template <typename Button>
Button* WidenToText(Button* button) {
    button->resize(std::max(button->width(), button->sizeHint().width()), button->height());
    return button;
}

QRadioButton* AddRadio(QButtonGroup* group, int value, QWidget* dialog, const char* id,
                       const char* text, int x, int y, int width, int height) {
    auto* radio =
        WidenToText(Place(new QRadioButton(text, dialog), dialog, id, x, y, width, height));
    group->addButton(radio, value);
    return radio;
}

}  // namespace

CLumivorDlg::CLumivorDlg(QWidget* parent)
    : QDialog(parent),
      m_session(std::make_unique<CameraSession>()),
      m_ui(this),
      m_worker(QueuedWake(this, [this] { m_worker.RunHandBacks(); })) {
    CreateControls();
    ConnectControls();
    LoadAddressFromProfile();
    LoadChoicesFromProfile();
    m_icon = LumivorIcon();
    setWindowIcon(m_icon);
    LoadControls();
}

CLumivorDlg::~CLumivorDlg() = default;

void CLumivorDlg::CreateControls() {
    setObjectName("lumivorDialog");
    setWindowTitle("Lumivor");
    SizeInDialogUnits(this, kDialogWidth, kDialogHeight);

    // Group boxes first, so that the controls drawn over them stay on top.
    // Their titles sit on the frame line, so the controls a line below stand inside.
    Place(new CDialogGroupBox("Type", this), this, "typeGroup", 6, 26, 186, 33);
    Place(new CDialogGroupBox("Color Detection", this), this, "colourGroup", 6, 63, 125, 45);
    Place(new CDialogGroupBox("Preview", this), this, "previewGroup", 6, 111, 193, 37);
    Place(new CDialogGroupBox("Capture", this), this, "captureGroup", 6, 147, 318, 34);
    Place(new CDialogGroupBox("Last LAN Test", this), this, "lanGroup", 205, 6, 119, 138);

    Place(new QLabel("IP addr:", this), this, nullptr, 4, 12, 26, 8);
    const std::array<const char*, 4> ids{"addressBox1", "addressBox2", "addressBox3",
                                         "addressBox4"};
    for (std::size_t i = 0; i < m_addressEdits.size(); ++i) {
        m_addressEdits[i] =
            Place(new QLineEdit(this), this, ids[i], 35 + 23 * static_cast<int>(i), 10, 23, 12);
    }
    LinkAddressBoxes(m_addressEdits);
    m_testLanButton =
        Place(new QPushButton("Test LAN", this), this, "testLanButton", 135, 12, 51, 12);

    m_kindGroup = new QButtonGroup(this);
    AddRadio(m_kindGroup, kChoiceJpeg, this, "jpegKind", "Jpg (176x144)", 22, 35, 61, 10);
    AddRadio(m_kindGroup, kChoiceYuv10, this, "yuv10Kind", "YUV10 (176x144)", 22, 45, 72, 10);
    m_audioCheck =
        WidenToText(Place(new QCheckBox("Audio", this), this, "audioCheck", 127, 38, 34, 10));

    m_colourGroup = new QButtonGroup(this);
    AddRadio(m_colourGroup, ChoiceOf(ColourMode::None), this, "colourNone", "None", 22, 74, 33, 10);
    AddRadio(m_colourGroup, ChoiceOf(ColourMode::Border), this, "colourBorder",
             "8 separate (border)", 22, 84, 75, 10);
    AddRadio(m_colourGroup, ChoiceOf(ColourMode::Side), this, "colourSide", "1 merged (to side)",
             22, 94, 72, 10);

    m_previewButton =
        Place(new QPushButton("Preview", this), this, "previewButton", 15, 124, 51, 12);
    m_previewButton->setDefault(true);
    m_aspectCheck = WidenToText(
        Place(new QCheckBox("Aspect Ratio", this), this, "aspectRatioCheck", 106, 127, 57, 10));

    m_captureButton =
        Place(new QPushButton("Start Capture", this), this, "captureButton", 15, 159, 51, 12);
    Place(new QLabel("AVI File:", this), this, nullptr, 77, 162, 27, 8);
    m_aviFileEdit = Place(new QLineEdit(this), this, "aviFileName", 107, 159, 170, 14);
    m_browseButton =
        Place(new QPushButton("Browse...", this), this, "browseButton", 281, 159, 38, 14);
    m_lanStats = Place(new QPlainTextEdit(this), this, "lanStats", 211, 17, 107, 122);
    m_lanStats->setReadOnly(true);
    m_lanStats->setPlaceholderText("(no test yet)");
    m_lanStats->setFocusPolicy(Qt::ClickFocus);

    // Linux desktops give a dialog no system menu of ours: About is a button in sight, in the
    // room beside the colour choices. No context menu of the dialog's own: a right press is a
    // stop gesture, and a menu it opened would take the clicks that follow.
    m_aboutButton =
        Place(new QPushButton(kAboutButtonText, this), this, "aboutButton", 135, 92, 51, 12);
    m_aboutButton->setToolTip("About Lumivor");
}

void CLumivorDlg::ConnectControls() {
    connect(m_previewButton, &QPushButton::clicked, this, [this] { OnPreview(); });
    connect(m_captureButton, &QPushButton::clicked, this, [this] { OnStartCapture(); });
    connect(m_testLanButton, &QPushButton::clicked, this, [this] { OnTestLan(); });
    connect(m_browseButton, &QPushButton::clicked, this, [this] { OnBrowse(); });
    connect(m_aboutButton, &QPushButton::clicked, this, [this] { OnSysCommand(kAboutCommandId); });
}

void CLumivorDlg::LoadAddressFromProfile() {
    m_address = LoadRobotAddress();
}

namespace {

constexpr char kSection[] = "Settings";
constexpr char kEntryPictureKind[] = "PictureKind";
constexpr char kEntryColourMode[] = "ColorMode";
constexpr char kEntryAspectRatio[] = "AspectRatio";
constexpr char kEntryAudio[] = "Audio";
constexpr char kEntryAviFolder[] = "AviFolder";

// A stored whole number from low to high, else the fallback (no entry, or a hand-edited one).
int StoredChoice(const char* entry, int low, int high, int fallback) {
    bool isNumber = false;
    const int value = ReadProfileString(kSection, entry).toInt(&isNumber);
    return isNumber && value >= low && value <= high ? value : fallback;
}

}  // namespace

void CLumivorDlg::LoadChoicesFromProfile() {
    m_pictureKind = PictureKindOf(
        StoredChoice(kEntryPictureKind, kChoiceJpeg, kChoiceYuv10, ChoiceOf(m_pictureKind)));
    m_colourMode = ColourModeOf(StoredChoice(kEntryColourMode, ChoiceOf(ColourMode::None),
                                             ChoiceOf(ColourMode::Side), ChoiceOf(m_colourMode)));
    m_keepAspectRatio = StoredChoice(kEntryAspectRatio, 0, 1, m_keepAspectRatio ? 1 : 0) != 0;
    m_audio = StoredChoice(kEntryAudio, 0, 1, m_audio ? 1 : 0) != 0;
    const QString folder = ReadProfileString(kSection, kEntryAviFolder);
    ProposeAviName(!folder.isEmpty() && QDir(folder).exists() ? folder : DefaultVideoFolder());
}

void CLumivorDlg::SaveChoicesToProfile() {
    WriteProfileString(kSection, kEntryPictureKind, QString::number(ChoiceOf(m_pictureKind)));
    WriteProfileString(kSection, kEntryColourMode, QString::number(ChoiceOf(m_colourMode)));
    WriteProfileString(kSection, kEntryAspectRatio, m_keepAspectRatio ? "1" : "0");
    WriteProfileString(kSection, kEntryAudio, m_audio ? "1" : "0");
}

void CLumivorDlg::ReadChoiceControls() {
    m_colourMode = ColourModeOf(m_colourGroup->checkedId());
    m_keepAspectRatio = m_aspectCheck->isChecked();
    m_pictureKind = PictureKindOf(m_kindGroup->checkedId());
    m_audio = m_audioCheck->isChecked();
}

void CLumivorDlg::ProposeAviName(const QString& folder) {
    m_aviFile = TimeStampedAviName(folder, QDateTime::currentDateTime());
    if (m_aviFileEdit != nullptr) {
        m_aviFileEdit->setText(m_aviFile);
    }
}

void CLumivorDlg::SetAddress(const RobotAddress& address) {
    m_address = address;
    for (std::size_t i = 0; i < m_addressEdits.size(); ++i) {
        m_addressEdits[i]->setText(QString::number(m_address[i]));
    }
}

void CLumivorDlg::OnBrowse() {
    if (m_commandRunning) {
        return;
    }
    QFileDialog chooser(this, "AVI File", m_aviFileEdit->text(), "AVI files (*.avi)");
    chooser.setObjectName("aviFileDialog");
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    chooser.setDefaultSuffix("avi");
    // Start Capture asks before it replaces a file; one question is enough.
    chooser.setOption(QFileDialog::DontConfirmOverwrite);
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) {
        return;
    }
    const QString chosen = QDir::toNativeSeparators(chooser.selectedFiles().front());
    m_aviFileEdit->setText(chosen);
    WriteProfileString(kSection, kEntryAviFolder, QFileInfo(chosen).absolutePath());
}

void CLumivorDlg::done(int result) {
    if (m_commandRunning) {
        // The command's thread still uses the session; it ends on the stop keys.
        return;
    }
    ReadChoiceControls();
    SaveChoicesToProfile();
    QDialog::done(result);
}

void CLumivorDlg::LoadControls() {
    m_colourGroup->button(ChoiceOf(m_colourMode))->setChecked(true);
    m_aviFileEdit->setText(m_aviFile);
    for (std::size_t i = 0; i < m_addressEdits.size(); ++i) {
        m_addressEdits[i]->setText(QString::number(m_address[i]));
    }
    m_aspectCheck->setChecked(m_keepAspectRatio);
    m_kindGroup->button(ChoiceOf(m_pictureKind))->setChecked(true);
    m_audioCheck->setChecked(m_audio);
}

bool CLumivorDlg::SaveAddressByte(QLineEdit* edit, std::uint8_t& field) {
    bool isNumber = false;
    const int value = edit->text().trimmed().toInt(&isNumber);
    if (!isNumber || value < 0 || value > 255) {
        ::ShowMessage(kMessageRangePrompt, MessageButtons::Ok, this);
        edit->setFocus();
        edit->selectAll();
        return false;
    }
    field = static_cast<std::uint8_t>(value);
    return true;
}

bool CLumivorDlg::SaveControls() {
    m_colourMode = ColourModeOf(m_colourGroup->checkedId());
    m_aviFile = m_aviFileEdit->text();
    // With several bytes out of range, this order decides which box the prompt points at.
    if (!SaveAddressByte(m_addressEdits[2], m_address[2]) ||
        !SaveAddressByte(m_addressEdits[0], m_address[0]) ||
        !SaveAddressByte(m_addressEdits[1], m_address[1]) ||
        !SaveAddressByte(m_addressEdits[3], m_address[3])) {
        return false;
    }
    ReadChoiceControls();
    SaveChoicesToProfile();
    return true;
}

bool CLumivorDlg::BuildSetup(CameraSetup& setup, RobotAddress& address) {
    if (!SaveControls()) {
        return false;
    }
    address = m_address;
    setup = MakeCameraSetup(m_colourMode, m_pictureKind, m_audio);
    return true;
}

bool CLumivorDlg::ConnectRobot(const RobotAddress& address) {
    return ::ConnectRobot(m_session->Link(), address, m_ui);
}

void CLumivorDlg::DisconnectRobot() {
    ::DisconnectRobot(m_session->Link());
}

void CLumivorDlg::RunCommand(const Command& command) {
    m_commandRunning = true;
    HandOff& onUi = m_worker.HandBacks();
    RelayedCommandUi ui(m_ui, onUi);
    ui.SetPassHook(m_passHook);
    // The job's hand-back runs after everything the command handed over, so once it ran the
    // command has ended and left nothing to show.
    m_worker.Post(
        [&] {
            ui.MarkCommandStart();
            command(ui, onUi);
            ui.MarkCommandEnd();
        },
        [this, &ui] {
            m_longestCommandStretchMs = std::max(m_longestCommandStretchMs, ui.LongestStretchMs());
        });
    WaitWhileDrawing([this] { return m_worker.Idle(); }, WaitInput::Handled,
                     [this, &ui] {
                         m_worker.RunHandBacks();
                         ui.WatchStopKeys();
                     });
    m_commandRunning = false;
}

void CLumivorDlg::ShowPreviewWindow(PreviewWindow& window, const CameraSetup& setup) {
    const QRect screenArea = screen()->geometry();
    const ScreenRect place =
        PreviewGeometry(screenArea.width(), screenArea.height(), setup.displayWidth,
                        setup.displayHeight, m_keepAspectRatio);
    window.setGeometry(screenArea.x() + place.x, screenArea.y() + place.y, place.width,
                       place.height);
    window.show();
}

void CLumivorDlg::OnPreview() {
    if (m_commandRunning) {
        return;
    }
    CameraSetup setup;
    RobotAddress address{};
    if (!BuildSetup(setup, address)) {
        m_ui.ShowMessage(kMessageInvalidData);
        return;
    }
    if (setup.audio && !RobotAudio::Open()) {
        m_ui.ShowMessage(kMessageNoAudio);
        return;
    }
    std::unique_ptr<PreviewWindow> window;  // once the link is open
    bool connected = false;
    RunCommand([&](CommandUi& ui, HandOff& onUi) {
        connected = ::ConnectRobot(m_session->Link(), address, ui);
        if (!connected) {
            ui.ShowMessage(kMessageFailedToConnect);
            return;
        }
        if (!onUi.Call([&] {
                window = std::make_unique<PreviewWindow>(this);
                ShowPreviewWindow(*window, setup);
            })) {
            RobotAudio::Close();
            ::DisconnectRobot(m_session->Link());
            return;
        }
        RunPreview(setup, *window, ui, onUi);
    });
    if (!connected) {
        RobotAudio::Close();
    }
}

void CLumivorDlg::RunPreview(CameraSetup& setup, PreviewWindow& window, CommandUi& ui,
                             HandOff& onUi) {
    RobotLink& link = m_session->Link();
    if (RobotAudio::IsOpen()) {
        RobotAudio::SendStart(link);
    }
    const int width = setup.displayWidth;
    const int height = setup.displayHeight;
    const auto showNewest = [this, &window, width, height] {
        if (m_previewFrame.TakeInto(m_previewFrameShown)) {
            window.ShowDisplay(m_previewFrameShown.data(), width, height);
        }
    };
    (void)RunPasses(*m_session, setup, FrameUse::Compose, ui, [&](bool arrived) {
        // A window slower than the robot skips pictures; the robot never waits for it.
        if (arrived && m_previewFrame.Put(setup.displayBuffer)) {
            onUi.Post(showNewest);
        }
        if (RobotAudio::IsOpen()) {
            RobotAudio::Poll(link);
        }
        return true;
    });
    m_previewSaidFinishingSound = RobotAudio::IsOpen() && RobotAudio::QueuedCount() > 0;
    if (m_previewSaidFinishingSound) {
        // Closing waits for the queued sound, seconds of it against a talkative robot.
        (void)onUi.Call([&window] { window.ShowFinishingSound(); });
    }
    RobotAudio::Close();
    ui.FlushInput();
    (void)onUi.Call([this, &window] {
        m_previewFramesShown = window.FramesShown();
        window.close();
    });
    ::DisconnectRobot(link);
}

void CLumivorDlg::OnStartCapture() {
    if (m_commandRunning) {
        return;
    }
    CameraSetup setup;
    RobotAddress address{};
    if (!BuildSetup(setup, address)) {
        m_ui.ShowMessage(kMessageInvalidData);
        return;
    }
    CompressorChooser choose = m_chooser;
    if (!choose) {
        // Beside the status window, so its figures stay in sight; from OK on, the keys belong
        // to the capture that starts, so an Escape pressed right after reaches no window.
        choose = [this] {
            return CompressorDialog::Ask(this, CompressorChoice{}, m_ui.StatusWindow(),
                                         [this] { m_ui.HoldInputForLoop(); });
        };
    }
    const QFileInfo file(m_aviFile);
    if (file.absoluteDir().exists()) {
        WriteProfileString(kSection, kEntryAviFolder, file.absolutePath());
    }
    const std::string path = m_aviFile.toStdString();
    RunCommand([&](CommandUi& ui, HandOff& onUi) {
        // The compressor dialog is a window: asked for on this thread.
        const CompressorChooser chooseOnUi = [&] {
            std::optional<CompressorChoice> choice;
            (void)onUi.Call([&] { choice = choose(); });
            return choice;
        };
        RunCapture(*m_session, setup, address, path, chooseOnUi, ui);
    });
    // The next capture must not replace this one unasked.
    if (QFileInfo::exists(m_aviFile)) {
        ProposeAviName(file.absolutePath());
    }
}

void CLumivorDlg::OnTestLan() {
    if (m_commandRunning) {
        return;
    }
    CameraSetup setup;
    RobotAddress address{};
    if (!BuildSetup(setup, address)) {
        m_ui.ShowMessage(kMessageInvalidData);
        return;
    }
    bool ran = false;
    RunCommand([&](CommandUi& ui, HandOff& /*onUi*/) {
        ran = RunLanTest(*m_session, setup, address, ui);
    });
    const std::string& lastText = m_session->Stats().LastText();
    if (ran && !lastText.empty()) {
        // The status window is gone; its last figures stay readable here.
        m_lanStats->setPlainText(QString::fromStdString(lastText).trimmed());
    }
}

void CLumivorDlg::keyPressEvent(QKeyEvent* event) {
    // Escape held to stop a loop keeps repeating after the loop ended; only a fresh press
    // closes the dialog (and the program).
    if (event->key() == Qt::Key_Escape && event->isAutoRepeat()) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CLumivorDlg::OnSysCommand(int commandId) {
    // A box of its own would hold up the command's calls to this thread until it closed.
    if ((commandId & ~0xF) == kAboutCommandId && !m_commandRunning) {
        ShowAbout();
    }
}

void CLumivorDlg::ShowAbout() {
    QMessageBox about(this);
    about.setWindowTitle("About Lumivor");
    about.setIconPixmap(m_icon.pixmap(32, 32));
    about.setText(QStringLiteral("Lumivor Version ") + korva::kVersion);
    about.setInformativeText(QString::fromUtf8(kCopyrightLine) + '\n' +
                             QString::fromUtf8(kLicenceLine));
    about.exec();
}
