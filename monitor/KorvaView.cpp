/*
 * Shows the robot's state on the main form and polls the robot for it. OnUpdate() starts the timer
 * when the link is open and stops it when it is not. Each tick fetches a picture, the colour maps,
 * the event records and the voice dictionary in turn, then emits a report of how the tick went.
 * Event records are spread over the event log, the moods, the voice commands and the two radars.
 * What is shown is also passed to the document's recording, so a change to a display step usually
 * has a recording call beside it.
 */
#include "monitor/KorvaView.h"

#include <QAbstractItemView>
#include <QListWidget>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <vector>

#include "audio/RobotAudio.h"
#include "frames/ColorDetectMap.h"
#include "link/Protocol.h"
#include "monitor/ColorMapPanel.h"
#include "monitor/DialogFont.h"
#include "monitor/KorvaDoc.h"
#include "monitor/LineList.h"
#include "monitor/MoodStore.h"
#include "monitor/PhotoPanel.h"
#include "monitor/RadarFeed.h"
#include "monitor/RadarPanel.h"
#include "monitor/Resources.h"
#include "monitor/SemData.h"
#include "monitor/SequenceCheck.h"
#include "monitor/TabStopDelegate.h"
#include "monitor/VoiceLines.h"
#include "monitor/VoiceNameSearch.h"
#include "platform/DialogLayout.h"
#include "platform/DialogZoom.h"
#include "platform/MessageBox.h"

namespace {

constexpr int kPhotoClientWidth = 176;  // pixels
constexpr int kPhotoClientHeight = 144;
constexpr int kMapClientWidth = 88;
constexpr int kMapClientHeight = 72;
constexpr int kMoodTabStop = 40;  // dialog units, as the form sets it

// The voice name file in use; empty when none is found, which names nothing.
std::string VoiceNameFilePath() {
    return CurrentVoiceNameFile();
}

// Keeps the panel's position; its frame stays as thick as it was around the new client area.
void ResizeClientArea(QFrame* panel, int clientWidth, int clientHeight) {
    // The difference between the whole panel and its contents is the frame. With 2 pixels on each
    // side, a client width of 176 gives a panel 180 wide.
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
    // The form comes first, because the connections and RefreshMoods() below use the controls it
    // creates.
    CreateForm();
    m_pollTimer = new QTimer(this);
    m_pollTimer->setObjectName(QStringLiteral("pollTimer"));

    ConnectControls();
    connect(m_pollTimer, &QTimer::timeout, this, &CKorvaView::OnTimer);
    connect(&document, &CKorvaDoc::ViewsUpdate, this, &CKorvaView::OnUpdate);

    RefreshMoods();
}

void CKorvaView::OnInitialUpdate() {
    OnUpdate(0);

    // The frame shrinks to fit the form but never grows.
    if (QWidget* frame = window(); frame != this) {
        // Takes the smaller value in each direction: a frame of 800 by 600 with a hint of 700 by
        // 650 becomes 700 by 600.
        frame->resize(frame->size().boundedTo(frame->sizeHint()));
    }

    SizePicturePanels();
    for (std::size_t channel = 0; channel < m_maps.size(); ++channel) {
        // Each panel gets one bit of the map byte: channel 0 passes 1, channel 2 passes 4.
        m_maps[channel]->SetChannel(static_cast<std::uint8_t>(1u << channel),
                                    kColorChannels[channel].colour);
    }

    m_eventLog->clear();
    m_eventLog->addItem(QStringLiteral("connecting"));
    m_document.m_recording.LineAdded("connecting", nullptr, false);
    m_voiceDictionary->clear();
    m_voiceDictionary->addItem(QStringLiteral("---------"));

    // Connecting shows nothing in this view by itself, so the update follows at once and replaces
    // the "connecting" line with the outcome.
    m_document.ConnectToRobot();
    OnUpdate(kHintConnectionChanged);
}

void CKorvaView::SizePicturePanels() {
    const double zoom = m_zoomPercent / 100.0;
    // Adding 0.5 rounds to the nearest pixel: at 90 percent a map of 88 by 72 becomes 79 by 65,
    // where plain truncation would give 64 for the height.
    const auto scaled = [zoom](int pixels) { return static_cast<int>(pixels * zoom + 0.5); };
    ResizeClientArea(m_photo, scaled(kPhotoClientWidth), scaled(kPhotoClientHeight));
    for (CColorMapPanel* map : m_maps) {
        ResizeClientArea(map, scaled(kMapClientWidth), scaled(kMapClientHeight));
    }
}

void CKorvaView::SetZoomPercent(int percent) {
    m_zoomPercent = percent;
    const double zoom = percent / 100.0;
    ZoomDialog(this, zoom);
    // Done after ZoomDialog(), so that the exact pixel sizes of the pictures win over whatever the
    // form's zoom gave them.
    SizePicturePanels();
    m_photo->SetZoom(zoom);
    for (CColorMapPanel* map : m_maps) {
        map->SetZoom(zoom);
    }
    m_radar1->SetZoom(zoom);
    m_radar2->SetZoom(zoom);
    const auto* moods = findChild<QAbstractItemView*>(QStringLiteral("control1019"));
    // Without the list or its tab stop delegate the pointer is null and this step is skipped.
    if (auto* tabs = moods ? qobject_cast<CTabStopDelegate*>(moods->itemDelegate()) : nullptr) {
        tabs->SetTabStopPixels(DialogUnitsToPixelsX(kMoodTabStop, BaseUnitsOf(DialogFont()), zoom));
    }
    update();
}

// Any hint repaints and refills the moods; only kHintConnectionChanged goes on to rebuild the
// event log and to start or stop polling.
void CKorvaView::OnUpdate(int hint) {
    update();
    RefreshMoods();
    if (hint != kHintConnectionChanged) {
        return;
    }
    m_eventLog->clear();
    if (!m_document.m_link.IsOpen()) {
        m_eventLog->addItem(QStringLiteral("disconnected"));
        m_document.m_recording.LineAdded("disconnected", nullptr, false);
        m_pollTimer->stop();
        emit ConnectionShown();
        return;
    }
    AddConnectionLines();
    // The interval is read here, so a new value from the options dialog takes effect with the next
    // connection update.
    m_pollTimer->start(m_document.m_pollInterval);
    RobotAudio::SendStart(m_document.m_link);
    emit ConnectionShown();
}

void CKorvaView::AddConnectionLines() {
    const std::string& stickCode = m_document.m_stickCode;
    const QString lines[] = {
        QStringLiteral("Connected to '%1'").arg(m_document.GetAddressText()),
        QStringLiteral(" memory stick ERF-%1").arg(QString::fromStdString(stickCode)),
        QString::fromStdString(LanguageTitle(VoiceNameFilePath(), stickCode))};
    for (const QString& line : lines) {
        m_eventLog->addItem(line);
        m_document.m_recording.LineAdded(line.toStdString(), nullptr, false);
    }
}

// Runs one poll. All requests go over the same link one after another on this thread, so a slow
// reply lengthens the tick, which is what the timings in m_stats show.
void CKorvaView::OnTimer() {
    const auto start = std::chrono::steady_clock::now();
    m_tickTraffic = {};
    const std::uint64_t bytesBefore = m_document.m_link.BytesReceived();
    // Each step runs whatever the one before it did.
    const bool results[] = {FetchPicture(), FetchColorMaps(), ReceiveEventRecords(),
                            ReceiveVoiceDictionary()};
    RobotAudio::Poll(m_document.m_link);

    // Counts steps, not ticks: two failures among the four add 2.
    for (const bool worked : results) {
        m_stats.failedSteps += worked ? 0 : 1;
    }
    ++m_stats.ticks;
    m_stats.lastTickMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    m_stats.longestTickMs = std::max(m_stats.longestTickMs, m_stats.lastTickMs);

    TickReport report;
    report.traffic = m_tickTraffic;
    // The link counts bytes from the start of its own tally, so the tick's share is the
    // difference. Audio is included, since it is polled before this point.
    report.traffic.bytes = m_document.m_link.BytesReceived() - bytesBefore;
    report.everyStepFailed =
        std::none_of(std::begin(results), std::end(results), [](bool worked) { return worked; });
    // One working step is enough for a good reply; only a tick in which all four fail counts as
    // bad.
    report.traffic.goodReply = !report.everyStepFailed;
    report.peerClosed = m_document.m_link.PeerClosed();
    emit TickFinished(report);
}

// The picture is decoded straight into the panel's own buffer, so a successful fetch only needs a
// repaint.
bool CKorvaView::FetchPicture() {
    if (!m_document.FetchPhoto(m_photo->GetBuffer())) {
        return false;
    }
    m_photo->update();
    m_document.m_recording.PictureShown(m_photo->GetBuffer());
    ++m_tickTraffic.pictures;
    return true;
}

bool CKorvaView::FetchColorMaps() {
    ColorDetectMap map{};
    if (!m_document.m_link.GetColorMaps(map.data())) {
        return false;
    }
    // One reply serves every panel; each was given its own channel bit in OnInitialUpdate().
    for (CColorMapPanel* panel : m_maps) {
        panel->SetMap(map.data());
        panel->update();
    }
    m_document.m_recording.MapsShown(map);
    return true;
}

// Asks for a batch of records and handles them in the order received. A negative count is a
// failure, while zero records is a success with nothing to show.
bool CKorvaView::ReceiveEventRecords() {
    std::vector<std::uint8_t> records(
        static_cast<std::size_t>(kSemDataRecordBytes * kSemDataMaxRecords));
    const int count = m_document.m_link.RequestRecords(Command::SemData, records.data(),
                                                       kSemDataRecordBytes, kSemDataMaxRecords);
    if (count < 0) {
        return false;
    }
    m_tickTraffic.records += count;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* record = records.data() + i * kSemDataRecordBytes;
        // A record starts with its sequence number in 4 little-endian bytes; the body that the
        // other methods take begins right after it.
        const auto sequence = static_cast<std::int32_t>(ReadLe32(record));
        m_tickTraffic.lostRecords += ForwardGap(m_lastSequence, sequence);
        // The line about a gap goes in before the record that revealed it, so the log reads in
        // order.
        if (const auto lost = LostRecordsLine(m_lastSequence, sequence)) {
            m_eventLog->addItem(QString::fromStdString(*lost));
            m_document.m_recording.LineAdded(*lost, nullptr, true);
        }
        const std::uint8_t* body = record + 4;
        const QString line = FormatSemData(body);
        AddSelectedLine(m_eventLog, line);
        // The recording gets the whole record with its sequence number, not just the body.
        m_document.m_recording.LineAdded(line.toStdString(), record, false);
        StoreMood(body);
        AddVoiceCommand(body);
        UpdateRadar(body);
    }
    return true;
}

// Only a reply of full length replaces the list. A shorter one leaves it as it was and still
// counts as a working step; a negative length is a failure.
bool CKorvaView::ReceiveVoiceDictionary() {
    std::uint8_t record[kVoiceDictBytes];
    const int length =
        m_document.m_link.Request(Command::VoiceDict, record, kVoiceDictBytes, kVoiceDictBytes);
    if (length == kVoiceDictBytes) {
        ShowVoiceDictionary(record);
    }
    return length >= 0;
}

QString CKorvaView::FormatSemData(const std::uint8_t* body) {
    return QString::fromStdString(::FormatSemData(body));
}

void CKorvaView::StoreMood(const std::uint8_t* body) {
    // The list is rebuilt only when the record changed a mood, which avoids refilling it for every
    // event.
    if (::StoreMood(m_document.m_moods, body)) {
        RefreshMoods();
    }
}

// Clears and refills the whole list from the document's moods, so it can be called at any time
// after the form exists.
void CKorvaView::RefreshMoods() {
    m_moodsList->clear();
    const std::vector<std::string> lines = MoodLines(m_document.m_moods);
    for (const std::string& line : lines) {
        m_moodsList->addItem(QString::fromStdString(line));
    }
    m_document.m_recording.MoodsShown(lines);
}

void CKorvaView::AddVoiceCommand(const std::uint8_t* body) {
    // Most callers pass any event; a body that is not a voice command gives no line and adds
    // nothing.
    if (const auto line = VoiceCommandLine(body, m_document.m_stickCode, VoiceNameFilePath())) {
        AddSelectedLine(m_voiceCommands, QString::fromStdString(*line));
        m_document.m_recording.VoiceCommandAdded(*line);
    }
}

void CKorvaView::ShowVoiceDictionary(const std::uint8_t* record) {
    m_voiceDictionary->clear();
    const std::vector<std::string> lines =
        DictionaryLines(record, m_document.m_stickCode, VoiceNameFilePath());
    for (const std::string& line : lines) {
        m_voiceDictionary->addItem(QString::fromStdString(line));
    }
    m_document.m_recording.DictionaryShown(lines);
}

// Both radars share slot numbers and the h value: the first plots it against v, the second against
// d. They are shown and hidden together so that a slot never appears on just one.
void CKorvaView::UpdateRadar(const std::uint8_t* body) {
    const auto change = RadarUpdateFor(body);
    if (!change) {
        return;
    }
    if (change->hide) {
        m_radar1->HideSlot(change->slot);
        m_radar2->HideSlot(change->slot);
        return;
    }
    m_radar1->ShowSlot(change->slot, change->h, change->v);
    m_radar2->ShowSlot(change->slot, change->h, change->d);
}

// Empties only the list on the form; nothing is sent to the recording.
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

// Sends three bytes: the command, the item and the value. True means they were sent; no reply is
// read here.
bool CKorvaView::SendDevCtrl(std::uint8_t item, std::uint8_t value) {
    const std::uint8_t bytes[3] = {Command::DevCtrl, item, value};
    if (!m_document.m_link.Send(bytes, 3)) {
        ShowMessage(QStringLiteral("Send error (devctrl)"));
        return false;
    }
    return true;
}

// Stops the ticks but leaves the link open. Polling starts again when OnUpdate() handles a
// connection change with the link open.
void CKorvaView::StopPolling() {
    m_pollTimer->stop();
}

bool CKorvaView::IsPolling() const {
    return m_pollTimer->isActive();
}

int CKorvaView::PollIntervalMs() const {
    return m_pollTimer->interval();
}
