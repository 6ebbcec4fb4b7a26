#include "monitor/ui/KorvaView.h"

#include <QAbstractItemView>
#include <QListWidget>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "audio/RobotAudio.h"
#include "frames/ColorDetectMap.h"
#include "link/Protocol.h"
#include "monitor/core/MoodStore.h"
#include "monitor/core/PollExchanges.h"
#include "monitor/core/RadarFeed.h"
#include "monitor/core/SemData.h"
#include "monitor/core/SequenceCheck.h"
#include "monitor/core/VoiceLines.h"
#include "monitor/ui/ColorMapPanel.h"
#include "monitor/ui/DialogFont.h"
#include "monitor/ui/KorvaDoc.h"
#include "monitor/ui/LineList.h"
#include "monitor/ui/PhotoPanel.h"
#include "monitor/ui/RadarPanel.h"
#include "monitor/ui/Resources.h"
#include "monitor/ui/TabStopDelegate.h"
#include "monitor/ui/VoiceNameSearch.h"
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

    RefreshMoods();
}

void CKorvaView::OnInitialUpdate() {
    OnUpdate(0);

    // The frame shrinks to fit the form but never grows.
    if (QWidget* frame = window(); frame != this) {
        frame->resize(frame->size().boundedTo(frame->sizeHint()));
    }

    SizePicturePanels();
    for (std::size_t channel = 0; channel < m_maps.size(); ++channel) {
        m_maps[channel]->SetChannel(static_cast<std::uint8_t>(1u << channel),
                                    kColorChannels[channel].colour);
    }

    m_eventLog->clear();
    m_eventLog->addItem(QStringLiteral("connecting"));
    m_document.m_recording.LineAdded("connecting", nullptr, false);
    m_voiceDictionary->clear();
    m_voiceDictionary->addItem(QStringLiteral("---------"));

    m_document.ConnectToRobot();
    OnUpdate(kHintConnectionChanged);
}

void CKorvaView::SizePicturePanels() {
    const double zoom = m_zoomPercent / 100.0;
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
    SizePicturePanels();
    m_photo->SetZoom(zoom);
    for (CColorMapPanel* map : m_maps) {
        map->SetZoom(zoom);
    }
    m_radar1->SetZoom(zoom);
    m_radar2->SetZoom(zoom);
    const auto* moods = findChild<QAbstractItemView*>(QStringLiteral("moods"));
    if (auto* tabs = moods ? qobject_cast<CTabStopDelegate*>(moods->itemDelegate()) : nullptr) {
        tabs->SetTabStopPixels(DialogUnitsToPixelsX(kMoodTabStop, BaseUnitsOf(DialogFont()), zoom));
    }
    update();
}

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
        StopPolling();
        emit ConnectionShown();
        return;
    }
    AddConnectionLines();
    m_pollTimer->start(m_document.m_pollInterval);
    m_document.SendSoundStart();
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

void CKorvaView::OnTimer() {
    m_tickDue = false;
    StartTick();
    m_document.WaitForLink();
}

void CKorvaView::OnPollTimer() {
    if (TickRunning() || m_document.AwaitingLink()) {
        m_tickDue = true;
        return;
    }
    StartTick();
}

void CKorvaView::StartTick() {
    ++m_ticksRunning;
    const auto started = std::chrono::steady_clock::now();
    PollRequest request;
    request.sound = RobotAudio::IsOpen();
    if (m_document.m_recording.IsRecording()) {
        request.recording = &m_document.m_recording;
    }
    auto replies = std::make_shared<PollReplies>();
    CKorvaDoc& document = m_document;
    const QPointer<CKorvaView> view(this);
    m_document.RunOnLink(
        [&document, request, replies] {
            ExchangePoll(
                document.m_link,
                [&document](FrameBuffer& frame) { return document.FetchPhoto(frame); }, request,
                *replies);
        },
        [view, replies, started] {
            if (view) {
                view->FinishTick(*replies, started);
            }
        });
}

void CKorvaView::FinishTick(const PollReplies& replies,
                            std::chrono::steady_clock::time_point started) {
    m_tickTraffic = {};
    const bool results[] = {ShowPicture(replies), ShowColorMaps(replies), ShowEventRecords(replies),
                            ShowDictionary(replies)};
    QueueSound(replies);

    for (const bool worked : results) {
        m_stats.failedSteps += worked ? 0 : 1;
    }
    ++m_stats.ticks;
    m_stats.lastTickMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count();
    m_stats.longestTickMs = std::max(m_stats.longestTickMs, m_stats.lastTickMs);

    TickReport report;
    report.traffic = m_tickTraffic;
    report.traffic.bytes = replies.bytesReceived;
    report.everyStepFailed =
        std::none_of(std::begin(results), std::end(results), [](bool worked) { return worked; });
    report.traffic.goodReply = !report.everyStepFailed;
    report.peerClosed = replies.peerClosed;
    report.lastFailure = replies.lastFailure;
    --m_ticksRunning;
    emit TickFinished(report);

    // While the user's request waits for the link, the due tick waits for the next timer.
    if (m_tickDue && !TickRunning() && IsPolling() && !m_document.AwaitingLink()) {
        m_tickDue = false;
        StartTick();
    }
}

// The replies of one step go to the recording before what the step showed, as they arrived.
void CKorvaView::RecordReplies(const PollReplies& replies, PollStep step) {
    SessionRecording& recording = m_document.m_recording;
    for (std::size_t i = replies.RepliesBefore(step); i < replies.RepliesAfter(step); ++i) {
        const CapturedReply& reply = replies.replies[i];
        recording.OnReplyAt(reply.command, reply.bytes.data(), static_cast<int>(reply.bytes.size()),
                            reply.timeNs);
    }
}

bool CKorvaView::ShowPicture(const PollReplies& replies) {
    RecordReplies(replies, PollStep::Picture);
    if (!replies.pictureFetched) {
        return false;
    }
    m_photo->GetBuffer() = replies.picture;
    m_photo->update();
    m_document.m_recording.PictureShown(m_photo->GetBuffer());
    ++m_tickTraffic.pictures;
    return true;
}

bool CKorvaView::ShowColorMaps(const PollReplies& replies) {
    RecordReplies(replies, PollStep::Maps);
    if (!replies.mapsFetched) {
        return false;
    }
    for (CColorMapPanel* panel : m_maps) {
        panel->SetMap(replies.maps.data());
        panel->update();
    }
    m_document.m_recording.MapsShown(replies.maps);
    return true;
}

bool CKorvaView::ShowEventRecords(const PollReplies& replies) {
    RecordReplies(replies, PollStep::Records);
    const int count = replies.recordCount;
    if (count < 0) {
        return false;
    }
    m_tickTraffic.records += count;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* record = replies.records.data() + i * kSemDataRecordBytes;
        const auto sequence = static_cast<std::int32_t>(ReadLe32(record));
        m_tickTraffic.lostRecords += ForwardGap(m_lastSequence, sequence);
        if (const auto lost = LostRecordsLine(m_lastSequence, sequence)) {
            m_eventLog->addItem(QString::fromStdString(*lost));
            m_document.m_recording.LineAdded(*lost, nullptr, true);
        }
        const std::uint8_t* body = record + 4;
        const QString line = FormatSemData(body);
        AddSelectedLine(m_eventLog, line);
        m_document.m_recording.LineAdded(line.toStdString(), record, false);
        StoreMood(body);
        AddVoiceCommand(body);
        UpdateRadar(body);
    }
    return true;
}

bool CKorvaView::ShowDictionary(const PollReplies& replies) {
    RecordReplies(replies, PollStep::Dictionary);
    if (replies.dictionaryLength == kVoiceDictBytes) {
        ShowVoiceDictionary(replies.dictionary.data());
    }
    return replies.dictionaryLength >= 0;
}

void CKorvaView::QueueSound(const PollReplies& replies) {
    RecordReplies(replies, PollStep::Sound);
    for (int i = 0; i < replies.soundChunks; ++i) {
        // A refused chunk does not stop the later ones from being tried.
        static_cast<void>(RobotAudio::QueueChunk(replies.sound.data() + i * kAudioChunkBytes));
    }
}

QString CKorvaView::FormatSemData(const std::uint8_t* body) {
    return QString::fromStdString(::FormatSemData(body));
}

void CKorvaView::StoreMood(const std::uint8_t* body) {
    if (::StoreMood(m_document.m_moods, body)) {
        RefreshMoods();
    }
}

void CKorvaView::RefreshMoods() {
    m_moodsList->clear();
    const std::vector<std::string> lines = MoodLines(m_document.m_moods);
    for (const std::string& line : lines) {
        m_moodsList->addItem(QString::fromStdString(line));
    }
    m_document.m_recording.MoodsShown(lines);
}

void CKorvaView::AddVoiceCommand(const std::uint8_t* body) {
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
    const std::array<std::uint8_t, 3> bytes = {Command::DevCtrl, item, value};
    if (!m_document.m_link.IsOpen()) {
        ShowMessage(QStringLiteral("Send error (devctrl)"));
        return false;
    }
    auto sent = std::make_shared<bool>(false);
    CKorvaDoc& document = m_document;
    document.RunOnLink([&document, bytes, sent] { *sent = document.m_link.Send(bytes.data(), 3); },
                       [sent] {
                           if (!*sent) {
                               ShowMessage(QStringLiteral("Send error (devctrl)"));
                           }
                       });
    return true;
}

void CKorvaView::StopPolling() {
    m_pollTimer->stop();
    m_tickDue = false;
}

bool CKorvaView::IsPolling() const {
    return m_pollTimer->isActive();
}

int CKorvaView::PollIntervalMs() const {
    return m_pollTimer->interval();
}
