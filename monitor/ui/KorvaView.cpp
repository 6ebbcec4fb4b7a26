/*
 * Drives the monitor's form: the poll timer starts session ticks, and the session reports back
 * through the listener overrides, which fill the panels and lists. A timer firing that finds a
 * tick running or the link awaited just sets m_tickDue, and the end of a tick turns that mark into
 * the next tick. Polling begins in OnUpdate with the connection hint, so a connect has to be
 * followed by that call; it ends in StopPolling.
 */
#include "monitor/ui/KorvaView.h"

#include <QListWidget>
#include <QTimer>

#include "frames/ColorDetectMap.h"
#include "monitor/core/MoodStore.h"
#include "monitor/core/RadarFeed.h"
#include "monitor/ui/ColorMapPanel.h"
#include "monitor/ui/DialogFont.h"
#include "monitor/ui/KorvaDoc.h"
#include "monitor/ui/LineList.h"
#include "monitor/ui/MainFrame.h"
#include "monitor/ui/PhotoPanel.h"
#include "monitor/ui/RadarPanel.h"
#include "monitor/ui/Resources.h"
#include "monitor/ui/TabStopDelegate.h"
#include "platform/DialogLayout.h"
#include "platform/DialogZoom.h"
#include "platform/MessageBox.h"

namespace {

constexpr int kPhotoClientWidth = 176;  // pixels
constexpr int kPhotoClientHeight = 144;
constexpr int kMapClientWidth = 88;
constexpr int kMapClientHeight = 72;
constexpr int kMoodTabStop = 40;  // dialog units, as the form sets it

// Keeps the panel's position; its frame stays as thick as it was around the new client area.
void ResizeClientArea(QFrame* panel, int clientWidth, int clientHeight) {
    const QSize border = panel->size() - panel->contentsRect().size();
    panel->resize(clientWidth + border.width(), clientHeight + border.height());
}

// Adds a line and selects it, which also scrolls the list to it.
void AddSelectedLine(CLineList* list, const QString& line) {
    list->addItem(line);
    list->setCurrentRow(list->count() - 1);
}

}  // namespace

CKorvaView::CKorvaView(CKorvaDoc& document, QWidget* parent)
    : QWidget(parent), m_document(document) {
    setObjectName(QStringLiteral("korvaView"));
    InitMonitorResources();
    CreateForm();
    m_pollTimer = new QTimer(this);
    m_pollTimer->setObjectName(QStringLiteral("pollTimer"));

    ConnectControls();
    connect(m_pollTimer, &QTimer::timeout, this, &CKorvaView::OnPollTimer);
    connect(&document, &CKorvaDoc::ViewsUpdate, this, &CKorvaView::OnUpdate);

    // The view is not a listener yet, so the moods are filled in by hand. Registering comes last,
    // when the controls that the results go to exist.
    MoodsShown(MoodLines(m_document.Session().Moods()));
    m_document.Session().AddListener(this);
}

CKorvaView::~CKorvaView() {
    // The document is used here once more, so it must outlive the view.
    m_document.Session().RemoveListener(this);
}

void CKorvaView::OnInitialUpdate() {
    OnUpdate(0);

    // The frame shrinks to fit the form but never grows.
    if (auto* frame = qobject_cast<CMainFrame*>(window()); frame != nullptr) {
        frame->ShrinkToFit();
    }

    SizePicturePanels();
    // Each panel gets one bit of the map: channel 0 is 0x01, channel 3 is 0x08 and channel 7 is
    // 0x80, so eight panels just fill the byte.
    for (std::size_t channel = 0; channel < m_maps.size(); ++channel) {
        m_maps[channel]->SetChannel(static_cast<std::uint8_t>(1u << channel),
                                    kColorChannels[channel].colour);
    }

    m_eventLog->clear();
    m_document.Session().Announce("connecting");
    m_voiceDictionary->clear();
    m_voiceDictionary->addItem(QStringLiteral("---------"));

    // The outcome is not taken from this call: the update that follows reads IsOpen() from the
    // session and starts the poll only on an open link.
    m_document.ConnectToRobot();
    OnUpdate(kHintConnectionChanged);
}

void CKorvaView::SizePicturePanels() {
    const double zoom = m_zoomPercent / 100.0;
    // Adding 0.5 before the cut rounds to the nearest pixel: 72 at 130 percent is 93.6 and becomes
    // 94, not 93.
    const auto scaled = [zoom](int pixels) { return static_cast<int>(pixels * zoom + 0.5); };
    ResizeClientArea(m_photo, scaled(kPhotoClientWidth), scaled(kPhotoClientHeight));
    for (CColorMapPanel* map : m_maps) {
        ResizeClientArea(map, scaled(kMapClientWidth), scaled(kMapClientHeight));
    }
}

void CKorvaView::SetZoomPercent(int percent) {
    // Stored first, because SizePicturePanels reads it; that call follows ZoomDialog since the
    // picture panels are sized from pixels, not from the form's dialog units.
    m_zoomPercent = percent;
    const double zoom = percent / 100.0;
    ZoomDialog(this, zoom);
    SizePicturePanels();
    m_photo->SetZoom(zoom);
    for (CColorMapPanel* map : m_maps) {
        map->SetZoom(zoom);
    }
    m_radar1->SetZoom(zoom);
    m_radar2->SetZoom(zoom);
    if (auto* tabs = qobject_cast<CTabStopDelegate*>(m_moodsList->itemDelegate())) {
        tabs->SetTabStopPixels(DialogUnitsToPixelsX(kMoodTabStop, BaseUnitsOf(DialogFont()), zoom));
    }
    update();
}

void CKorvaView::OnUpdate(int hint) {
    update();
    MonitorSession& session = m_document.Session();
    session.PublishMoods();
    if (hint != kHintConnectionChanged) {
        return;
    }
    session.PublishConnection();
    if (session.IsOpen()) {
        // Starting a timer that is already running restarts it, so a changed interval takes effect
        // here. A closed link does not stop the timer at this point; ConnectionChanged does that.
        m_pollTimer->start(session.Options().pollIntervalMs);
        m_document.SendSoundStart();
    }
    emit ConnectionShown();
}

void CKorvaView::OnTimer() {
    // The tick started here stands for the one that was due; with the mark left set, TickEnded
    // could start another right behind it.
    m_tickDue = false;
    StartTick();
    m_document.WaitForLink();
}

void CKorvaView::OnPollTimer() {
    if (TickRunning() || m_document.AwaitingLink()) {
        // A mark, not a count: a tick that outlasts three firings is followed by one tick, not
        // three.
        m_tickDue = true;
        return;
    }
    StartTick();
}

void CKorvaView::StartTick() {
    m_document.Session().StartTick();
}

void CKorvaView::TickEnded(const TickReport& report) {
    // Emitted before the check, so if a directly connected receiver stops the poll or starts a
    // tick, the conditions below already see it.
    emit TickFinished(report);
    // While the user's request waits for the link, the due tick waits for the next timer.
    if (m_tickDue && !TickRunning() && IsPolling() && !m_document.AwaitingLink()) {
        m_tickDue = false;
        StartTick();
    }
}

void CKorvaView::ConnectionChanged(bool open) {
    // The log starts empty on either change, but only closing touches the timer here; OnUpdate
    // starts it.
    m_eventLog->clear();
    if (!open) {
        StopPolling();
    }
}

void CKorvaView::PictureShown(const FrameBuffer& frame) {
    m_photo->SetPicture(frame);
    m_photo->update();
}

void CKorvaView::MapsShown(const ColorDetectMap& map) {
    for (CColorMapPanel* panel : m_maps) {
        panel->SetMap(map.data());
        panel->update();
    }
}

// An event line is selected, which scrolls the log to it; the monitor's own lines are not.
void CKorvaView::LineAdded(const std::string& line, const std::uint8_t* record,
                           bool /*lostRecords*/) {
    if (record != nullptr) {
        AddSelectedLine(m_eventLog, QString::fromStdString(line));
    } else {
        m_eventLog->addItem(QString::fromStdString(line));
    }
}

void CKorvaView::MoodsShown(const std::vector<std::string>& lines) {
    m_moodsList->clear();
    for (const std::string& line : lines) {
        m_moodsList->addItem(QString::fromStdString(line));
    }
}

void CKorvaView::VoiceCommandAdded(const std::string& line) {
    AddSelectedLine(m_voiceCommands, QString::fromStdString(line));
}

void CKorvaView::DictionaryShown(const std::vector<std::string>& lines) {
    m_voiceDictionary->clear();
    for (const std::string& line : lines) {
        m_voiceDictionary->addItem(QString::fromStdString(line));
    }
}

void CKorvaView::UpdateRadar(const std::uint8_t* body) {
    if (const auto change = RadarUpdateFor(body)) {
        RadarChanged(*change);
    }
}

void CKorvaView::RadarChanged(const RadarUpdate& change) {
    if (change.hide) {
        m_radar1->HideSlot(change.slot);
        m_radar2->HideSlot(change.slot);
        return;
    }
    // Both views take h; the second value is v for the eye view and d for the top view.
    m_radar1->ShowSlot(change.slot, change.h, change.v);
    m_radar2->ShowSlot(change.slot, change.h, change.d);
}

void CKorvaView::OnClearEventLog() {
    m_eventLog->clear();
}

void CKorvaView::OnClearVoiceCommands() {
    m_voiceCommands->clear();
}

void CKorvaView::OnClearRadar() {
    for (int slot = 0; slot < kRadarSlots; ++slot) {
        m_radar1->HideSlot(slot);
        m_radar2->HideSlot(slot);
    }
}

// A click while the link is closed fails at once, as the send would; otherwise the bytes
// wait their turn behind a running tick and a failure is told when it is known.
bool CKorvaView::SendDevCtrl(std::uint8_t item, std::uint8_t value) {
    if (!m_document.Session().IsOpen()) {
        ShowMessage(QStringLiteral("Send error (devctrl)"));
        return false;
    }
    m_document.Session().SendDevCtrl(item, value, [](bool sent) {
        if (!sent) {
            ShowMessage(QStringLiteral("Send error (devctrl)"));
        }
    });
    // True means the bytes were handed to the session, not that they were sent; a later failure
    // shows only in the message.
    return true;
}

void CKorvaView::StopPolling() {
    m_pollTimer->stop();
    // A running tick goes on to its end; dropping the mark keeps it from starting a further tick
    // if polling has resumed by then.
    m_tickDue = false;
}

bool CKorvaView::IsPolling() const {
    return m_pollTimer->isActive();
}

int CKorvaView::PollIntervalMs() const {
    return m_pollTimer->interval();
}

bool CKorvaView::TickRunning() const {
    return m_document.Session().TickRunning();
}

std::int32_t CKorvaView::LastSequence() const {
    return m_document.Session().LastSequence();
}

const TickStats& CKorvaView::Stats() const {
    return m_document.Session().Stats();
}

void CKorvaView::ResetTickStats() {
    m_document.Session().ResetTickStats();
}
