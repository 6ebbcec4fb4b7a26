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

constexpr int kFormWidth = 548;  // dialog units
constexpr int kFormHeight = 340;

QString ControlName(int id) {
    return QStringLiteral("control%1").arg(id);
}

// A static text whose top-left corner stands at (x, y) dialog units, as wide as its text.
QLabel* AddLabel(QWidget* form, const QString& text, int x, int y) {
    auto* label = new QLabel(text, form);
    PlaceAtDialogUnits(label, form, x, y);
    return label;
}

QPushButton* AddButton(QWidget* form, int id, const QString& text, int x, int y, int width,
                       int height) {
    // The camera buttons are barely wider than "Out" and "omni".
    auto* button = new CFitTextButton(text, form);
    button->setObjectName(ControlName(id));
    button->setFocusPolicy(Qt::TabFocus);
    PlaceInDialogUnits(button, form, x, y, width, height);
    return button;
}

QListWidget* AddListBox(QWidget* form, int id, int x, int y, int width, int height) {
    auto* list = new QListWidget(form);
    list->setObjectName(ControlName(id));
    list->setSortingEnabled(false);
    list->setUniformItemSizes(true);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    PlaceInDialogUnits(list, form, x, y, width, height);
    ShowLongLinesAsTips(list);
    return list;
}

constexpr int kEventLogLines = 100000;
constexpr int kVoiceCommandLines = 10000;  // a voice heard every second fills it in 3 hours

// A list box that grows with the robot's events, bounded; see CLineList.
CLineList* AddLineList(QWidget* form, int id, int x, int y, int width, int height, int maxLines) {
    auto* list = new CLineList(form, maxLines);
    list->setObjectName(ControlName(id));
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    PlaceInDialogUnits(list, form, x, y, width, height);
    return list;
}

template <typename Panel>
Panel* AddPanel(QWidget* form, int id, const QString& text, int x, int y, int width, int height) {
    auto* panel = new Panel(form);
    panel->setObjectName(ControlName(id));
    panel->setToolTip(QString());
    panel->setAccessibleName(text);
    PlaceInDialogUnits(panel, form, x, y, width, height);
    return panel;
}

struct MapPlace {
    int x, y;  // dialog units
};
// Channels 0, 4, 6, 2 on the top row, 1, 5, 7, 3 below.
constexpr MapPlace kMapPlaces[8] = {{167, 7}, {167, 53}, {365, 7}, {365, 53},
                                    {233, 7}, {233, 53}, {299, 7}, {299, 53}};

}  // namespace

void CKorvaView::CreateForm() {
    setFont(DialogFont());
    SizeInDialogUnits(this, kFormWidth, kFormHeight);

    AddLabel(this, QStringLiteral("Cam:"), 7, 7);
    m_photo = AddPanel<CPhotoPanel>(this, 1011, QStringLiteral("<< photo >>"), 31, 7, 130, 90);
    for (int channel = 0; channel < 8; ++channel) {
        const MapPlace place = kMapPlaces[channel];
        m_maps[static_cast<std::size_t>(channel)] =
            AddPanel<CColorMapPanel>(this, 1003 + channel, QStringLiteral("<< %1 >>").arg(channel),
                                     place.x, place.y, 65, 45);
    }
    auto* legend = new CLegendLabel(QStringLiteral("              Color Detection:\n"
                                                   "              -------------------------\n"
                                                   "Red\tFav\tFlesh\t?\n"
                                                   "Pink\tUnfav\t?\t(edge)"),
                                    this);
    legend->setObjectName(QStringLiteral("colorLegend"));
    PlaceInDialogUnits(legend, this, 433, 24, 108, 39);

    AddLabel(this, QStringLiteral("Voice\nCmds:"), 15, 100);
    m_voiceCommands = AddLineList(this, 1026, 41, 100, 180, 99, kVoiceCommandLines);
    AddButton(this, 1002, QStringLiteral("Clear"), 15, 123, 22, 11);
    AddLabel(this, QStringLiteral("Voice Dictionary Top 10: (last voice heard)"), 232, 100);
    m_voiceDictionary = AddLineList(this, 1027, 227, 110, 141, 90, kVoiceDictEntries);
    AddLabel(this, QStringLiteral("Moods:"), 400, 100);
    m_moodsList = AddListBox(this, 1019, 378, 110, 163, 56);
    // One tab stop every 40 dialog units lines the four mood columns up.
    m_moodsList->setItemDelegate(
        new CTabStopDelegate(DialogUnitsToPixelsX(40, BaseUnitsOf(font())), m_moodsList));

    AddLabel(this, QStringLiteral("Radar:"), 13, 222);
    m_radar1 = AddPanel<CRadarPanel>(this, 1012, QStringLiteral("<< radar 1 >>"), 40, 203, 140, 65);
    m_radar2 =
        AddPanel<CRadarPanel>(this, 1013, QStringLiteral("<< radar 2 >>"), 229, 203, 140, 65);
    AddLabel(this, QStringLiteral("Top View =>"), 186, 207);
    AddLabel(this, QStringLiteral("<= Eye View"), 183, 220);
    AddButton(this, 1014, QStringLiteral("Clear"), 191, 239, 22, 11);
    m_radar1->Init(kRadarKinds.data(), QImage(QStringLiteral(":/monitor/radar_head.xpm")));
    m_radar2->Init(kRadarKinds.data(), QImage(QStringLiteral(":/monitor/radar_body.xpm")));

    AddLabel(this, QStringLiteral("Event\nLog:"), 15, 279);
    m_eventLog = AddLineList(this, 1021, 41, 276, 344, 50, kEventLogLines);
    m_eventLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    AddButton(this, 1001, QStringLiteral("Clear"), 15, 303, 22, 11);

    CreateCameraButtons();
}

namespace {

struct CameraButton {
    int id;
    const char* text;
    int x, y, width, height;  // dialog units
    std::uint8_t item, value;
};

// The shutter row reads fast, medium, slow from the left.
constexpr CameraButton kCameraButtons[] = {
    {1036, "In", 448, 192, 13, 11, DevCtrlItem::WhiteBalance, 1},
    {1037, "Out", 462, 192, 13, 11, DevCtrlItem::WhiteBalance, 2},
    {1038, "FL", 475, 192, 13, 11, DevCtrlItem::WhiteBalance, 3},
    {1039, "L", 448, 204, 13, 11, DevCtrlItem::Gain, 1},
    {1040, "M", 462, 204, 13, 11, DevCtrlItem::Gain, 2},
    {1041, "H", 475, 204, 13, 11, DevCtrlItem::Gain, 3},
    {1044, "F", 448, 216, 13, 11, DevCtrlItem::Shutter, 3},
    {1043, "M", 462, 216, 13, 11, DevCtrlItem::Shutter, 2},
    {1042, "S", 475, 216, 13, 11, DevCtrlItem::Shutter, 1},
    {1046, "uni", 451, 234, 19, 11, DevCtrlItem::Microphone, 0},
    {1045, "omni", 473, 234, 19, 11, DevCtrlItem::Microphone, 1},
};

}  // namespace

void CKorvaView::CreateCameraButtons() {
    auto* group = new CDialogGroupBox(QStringLiteral("Camera"), this);
    group->setObjectName(QStringLiteral("cameraGroup"));
    PlaceInDialogUnits(group, this, 405, 183, 92, 47);
    group->lower();
    AddLabel(this, QStringLiteral("WhiteBal:"), 407, 193);
    AddLabel(this, QStringLiteral("Gain:"), 421, 205);
    AddLabel(this, QStringLiteral("Shutter:"), 413, 217);
    AddLabel(this, QStringLiteral("Microphone:"), 407, 236);
    for (const CameraButton& b : kCameraButtons) {
        QPushButton* button =
            AddButton(this, b.id, QString::fromUtf8(b.text), b.x, b.y, b.width, b.height);
        const std::uint8_t item = b.item;
        const std::uint8_t value = b.value;
        connect(button, &QPushButton::clicked, this,
                [this, item, value] { (void)SendDevCtrl(item, value); });
    }
}

void CKorvaView::ConnectControls() {
    connect(findChild<QPushButton*>(ControlName(1001)), &QPushButton::clicked, this,
            &CKorvaView::OnClearEventLog);
    connect(findChild<QPushButton*>(ControlName(1002)), &QPushButton::clicked, this,
            &CKorvaView::OnClearVoiceCommands);
    connect(findChild<QPushButton*>(ControlName(1014)), &QPushButton::clicked, this,
            &CKorvaView::OnClearRadar);
}
