// The controls of the monitor's form, each at its place in dialog units of the form's font.
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "frames/ColorDetectMap.h"
#include "link/Protocol.h"
#include "monitor/core/VoiceLines.h"
#include "monitor/ui/ColorMapPanel.h"
#include "monitor/ui/DialogFont.h"
#include "monitor/ui/KorvaView.h"
#include "monitor/ui/LegendLabel.h"
#include "monitor/ui/LineList.h"
#include "monitor/ui/PhotoPanel.h"
#include "monitor/ui/RadarPanel.h"
#include "monitor/ui/TabStopDelegate.h"
#include "platform/DialogGroupBox.h"
#include "platform/DialogLayout.h"
#include "platform/FitTextButton.h"
#include "platform/ListLineTips.h"

namespace {

// The rightmost sized controls end at 541 units (378 + 163 for the moods, 433 + 108 for the
// legend) and the lowest at 326 (276 + 50 for the event log), so they stay inside the form.
constexpr int kFormWidth = 548;  // dialog units
constexpr int kFormHeight = 340;

// A static text whose top-left corner stands at (x, y) dialog units, as wide as its text.
QLabel* AddLabel(QWidget* form, const QString& text, int x, int y) {
    auto* label = new QLabel(text, form);
    PlaceAtDialogUnits(label, form, x, y);
    return label;
}

QPushButton* AddButton(QWidget* form, const char* name, const QString& text, int x, int y,
                       int width, int height) {
    // The camera buttons are barely wider than "Out" and "omni".
    auto* button = new CFitTextButton(text, form);
    // ConnectControls finds the Clear buttons by this name, so both places have to agree.
    button->setObjectName(QString::fromLatin1(name));
    // The Tab key can reach the button, but a click does not take the focus from where it is.
    button->setFocusPolicy(Qt::TabFocus);
    PlaceInDialogUnits(button, form, x, y, width, height);
    return button;
}

QListWidget* AddListBox(QWidget* form, const char* name, int x, int y, int width, int height) {
    auto* list = new QListWidget(form);
    list->setObjectName(QString::fromLatin1(name));
    list->setSortingEnabled(false);
    list->setUniformItemSizes(true);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // With no horizontal bar, a line wider than the list is left to its tip, set up below.
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    PlaceInDialogUnits(list, form, x, y, width, height);
    ShowLongLinesAsTips(list);
    return list;
}

// Ten events a second would fill it in 10,000 seconds, a little under 3 hours.
constexpr int kEventLogLines = 100000;
constexpr int kVoiceCommandLines = 10000;  // a voice heard every second fills it in 3 hours

// A list box that grows with the robot's events, bounded; see CLineList.
CLineList* AddLineList(QWidget* form, const char* name, int x, int y, int width, int height,
                       int maxLines) {
    auto* list = new CLineList(form, maxLines);
    list->setObjectName(QString::fromLatin1(name));
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    PlaceInDialogUnits(list, form, x, y, width, height);
    return list;
}

// Panel must be a widget that can be constructed from its parent alone. The text is not drawn
// here; it becomes the accessible name that screen readers announce.
template <typename Panel>
Panel* AddPanel(QWidget* form, const QString& name, const QString& text, int x, int y, int width,
                int height) {
    auto* panel = new Panel(form);
    panel->setObjectName(name);
    panel->setToolTip(QString());
    panel->setAccessibleName(text);
    PlaceInDialogUnits(panel, form, x, y, width, height);
    return panel;
}

// kMapPlaces is indexed by channel, so channel 4 stands at (233, 7). Columns are 66 units apart
// and rows 46, one more than the 65 by 45 each map is created with, leaving a gap of one.
struct MapPlace {
    int x, y;  // dialog units
};
// Channels 0, 4, 6, 2 on the top row, 1, 5, 7, 3 below.
constexpr MapPlace kMapPlaces[8] = {{167, 7}, {167, 53}, {365, 7}, {365, 53},
                                    {233, 7}, {233, 53}, {299, 7}, {299, 53}};

}  // namespace

void CKorvaView::CreateForm() {
    // The font goes first: dialog units are measured from it, and the controls made afterwards
    // inherit it.
    setFont(DialogFont());
    SizeInDialogUnits(this, kFormWidth, kFormHeight);

    AddLabel(this, QStringLiteral("Cam:"), 7, 7);
    // The size given here, and to the colour maps below, is provisional: SizePicturePanels later
    // resizes them to their pixel sizes and keeps only the position.
    m_photo = AddPanel<CPhotoPanel>(this, QStringLiteral("photo"), QStringLiteral("<< photo >>"),
                                    31, 7, 130, 90);
    for (int channel = 0; channel < 8; ++channel) {
        const MapPlace place = kMapPlaces[channel];
        m_maps[static_cast<std::size_t>(channel)] = AddPanel<CColorMapPanel>(
            this, QStringLiteral("colorMap%1").arg(channel),
            QStringLiteral("<< %1 >>").arg(channel), place.x, place.y, 65, 45);
    }
    auto* legend = new CLegendLabel(QStringLiteral("              Color Detection:\n"
                                                   "              -------------------------\n"
                                                   "Red\tFav\tFlesh\t?\n"
                                                   "Pink\tUnfav\t?\t(edge)"),
                                    this);
    legend->setObjectName(QStringLiteral("colorLegend"));
    PlaceInDialogUnits(legend, this, 433, 24, 108, 39);

    AddLabel(this, QStringLiteral("Voice\nCmds:"), 15, 100);
    m_voiceCommands = AddLineList(this, "voiceCommands", 41, 100, 180, 99, kVoiceCommandLines);
    AddButton(this, "clearVoiceCommandsButton", QStringLiteral("Clear"), 15, 123, 22, 11);
    AddLabel(this, QStringLiteral("Voice Dictionary Top 10: (last voice heard)"), 232, 100);
    // Bounded by the dictionary's own entry count, since DictionaryShown clears and refills the
    // list rather than growing it.
    m_voiceDictionary = AddLineList(this, "dictionary", 227, 110, 141, 90, kVoiceDictEntries);
    AddLabel(this, QStringLiteral("Moods:"), 400, 100);
    // SetZoomPercent finds the delegate set below by its class and recomputes its tab stop from
    // kMoodTabStop, so that constant and the 40 here have to change together.
    m_moodsList = AddListBox(this, "moods", 378, 110, 163, 56);
    // One tab stop every 40 dialog units lines the four mood columns up.
    m_moodsList->setItemDelegate(
        new CTabStopDelegate(DialogUnitsToPixelsX(40, BaseUnitsOf(font())), m_moodsList));

    AddLabel(this, QStringLiteral("Radar:"), 13, 222);
    m_radar1 = AddPanel<CRadarPanel>(this, QStringLiteral("eyeRadar"),
                                     QStringLiteral("<< radar 1 >>"), 40, 203, 140, 65);
    m_radar2 = AddPanel<CRadarPanel>(this, QStringLiteral("topRadar"),
                                     QStringLiteral("<< radar 2 >>"), 229, 203, 140, 65);
    AddLabel(this, QStringLiteral("Top View =>"), 186, 207);
    AddLabel(this, QStringLiteral("<= Eye View"), 183, 220);
    AddButton(this, "clearRadarButton", QStringLiteral("Clear"), 191, 239, 22, 11);
    // Both images come from the Qt resources, so InitMonitorResources has to run before the form
    // is created; without the resources the QImage would be null.
    m_radar1->Init(kRadarKinds.data(), QImage(QStringLiteral(":/monitor/radar_head.xpm")));
    m_radar2->Init(kRadarKinds.data(), QImage(QStringLiteral(":/monitor/radar_body.xpm")));

    AddLabel(this, QStringLiteral("Event\nLog:"), 15, 279);
    m_eventLog = AddLineList(this, "eventLog", 41, 276, 344, 50, kEventLogLines);
    // Overrides the hidden bar from AddLineList, so long event lines can be scrolled sideways.
    m_eventLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    AddButton(this, "clearEventLogButton", QStringLiteral("Clear"), 15, 303, 22, 11);

    CreateCameraButtons();
}

namespace {

struct CameraButton {
    const char* name;
    const char* text;
    int x, y, width, height;  // dialog units
    // Passed unchanged to SendDevCtrl: gainHigh passes Gain and 3. A new button needs only a new
    // row, since CreateCameraButtons loops over the table.
    std::uint8_t item, value;
};

// The shutter row reads fast, medium, slow from the left.
constexpr CameraButton kCameraButtons[] = {
    {"whiteBalanceIndoor", "In", 448, 192, 13, 11, DevCtrlItem::WhiteBalance, 1},
    {"whiteBalanceOutdoor", "Out", 462, 192, 13, 11, DevCtrlItem::WhiteBalance, 2},
    {"whiteBalanceFluorescent", "FL", 475, 192, 13, 11, DevCtrlItem::WhiteBalance, 3},
    {"gainLow", "L", 448, 204, 13, 11, DevCtrlItem::Gain, 1},
    {"gainMedium", "M", 462, 204, 13, 11, DevCtrlItem::Gain, 2},
    {"gainHigh", "H", 475, 204, 13, 11, DevCtrlItem::Gain, 3},
    {"shutterFast", "F", 448, 216, 13, 11, DevCtrlItem::Shutter, 3},
    {"shutterMedium", "M", 462, 216, 13, 11, DevCtrlItem::Shutter, 2},
    {"shutterSlow", "S", 475, 216, 13, 11, DevCtrlItem::Shutter, 1},
    {"microphoneUni", "uni", 451, 234, 19, 11, DevCtrlItem::Microphone, 0},
    {"microphoneOmni", "omni", 473, 234, 19, 11, DevCtrlItem::Microphone, 1},
};

}  // namespace

void CKorvaView::CreateCameraButtons() {
    auto* group = new CDialogGroupBox(QStringLiteral("Camera"), this);
    group->setObjectName(QStringLiteral("cameraGroup"));
    PlaceInDialogUnits(group, this, 405, 183, 92, 47);
    // The group box is a sibling of the buttons, not their parent, so it goes to the bottom of the
    // stacking order to stay behind them. It ends at 183 + 47 = 230, above the microphone row at
    // 234.
    group->lower();
    AddLabel(this, QStringLiteral("WhiteBal:"), 407, 193);
    AddLabel(this, QStringLiteral("Gain:"), 421, 205);
    AddLabel(this, QStringLiteral("Shutter:"), 413, 217);
    AddLabel(this, QStringLiteral("Microphone:"), 407, 236);
    for (const CameraButton& b : kCameraButtons) {
        QPushButton* button =
            AddButton(this, b.name, QString::fromUtf8(b.text), b.x, b.y, b.width, b.height);
        const std::uint8_t item = b.item;
        const std::uint8_t value = b.value;
        // Item and value are captured as copies, so each button keeps its own pair after the loop.
        // The result is dropped because SendDevCtrl shows its failures itself.
        connect(button, &QPushButton::clicked, this,
                [this, item, value] { (void)SendDevCtrl(item, value); });
    }
}

void CKorvaView::ConnectControls() {
    // findChild gives null for an unknown name, and connect then only prints a warning, so a
    // mismatch shows up as a dead button. The camera buttons are wired in CreateCameraButtons
    // instead.
    connect(findChild<QPushButton*>(QStringLiteral("clearEventLogButton")), &QPushButton::clicked,
            this, &CKorvaView::OnClearEventLog);
    connect(findChild<QPushButton*>(QStringLiteral("clearVoiceCommandsButton")),
            &QPushButton::clicked, this, &CKorvaView::OnClearVoiceCommands);
    connect(findChild<QPushButton*>(QStringLiteral("clearRadarButton")), &QPushButton::clicked,
            this, &CKorvaView::OnClearRadar);
}
