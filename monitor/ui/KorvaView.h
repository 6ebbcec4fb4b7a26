#pragma once
// The monitor's form: camera picture, colour maps, radars, voice lists, moods, event log and
// the camera buttons. While connected a timer polls the robot; each tick fetches, in a fixed
// order, the picture, the colour maps, the event records, the voice dictionary and the sound.

#include <QWidget>

#include <array>
#include <chrono>
#include <cstdint>

#include "link/LinkFailure.h"
#include "monitor/core/LinkFigures.h"

class CColorMapPanel;
struct PollReplies;
enum class PollStep : std::uint8_t;
class CKorvaDoc;
class CLineList;
class CPhotoPanel;
class CRadarPanel;
class QListWidget;
class QTimer;

// What the poll has done since the view was made (or since ResetTickStats): how long a tick
// may block the window is bounded by the link's time-outs, and this is where it is measured.
struct TickStats {
    long long ticks = 0;
    long long failedSteps = 0;  // picture, maps, records or dictionary steps that failed
    double longestTickMs = 0.0;
    double lastTickMs = 0.0;
};

// What one tick did, for the status bar and the connection-lost check.
struct TickReport {
    TickTraffic traffic;
    bool everyStepFailed = false;  // picture, maps, records and dictionary all failed
    bool peerClosed = false;       // the robot closed the connection
    LinkFailure lastFailure = LinkFailure::None;  // why the link's last failed operation did
};

class CKorvaView : public QWidget {
    Q_OBJECT
public:
    CKorvaView(CKorvaDoc& document, QWidget* parent = nullptr);

    [[nodiscard]] CKorvaDoc& GetDocument() const { return m_document; }

    // Set-up: sizes the panels, resets the event log and the dictionary, connects, shows the
    // outcome. Runs at start and whenever the document is renewed or opened.
    void OnInitialUpdate();
    // Hint 1: the connection changed; every hint rebuilds the moods list.
    void OnUpdate(int hint);
    // One poll tick, waited for: when it returns, its results are shown.
    void OnTimer();

    void OnClearEventLog();
    void OnClearVoiceCommands();
    void OnClearRadar();

    // The event-log line of one event body.
    [[nodiscard]] static QString FormatSemData(const std::uint8_t* body);
    void StoreMood(const std::uint8_t* body);
    void RefreshMoods();
    void AddVoiceCommand(const std::uint8_t* body);
    void ShowVoiceDictionary(const std::uint8_t* record);
    void UpdateRadar(const std::uint8_t* body);
    // Device control: three bytes on the link; a failed send shows "Send error (devctrl)".
    bool SendDevCtrl(std::uint8_t item, std::uint8_t value);

    // Scales the whole form: fonts, places and sizes in dialog units, and the pictures, pixel
    // by pixel. 100 is the form as drawn.
    void SetZoomPercent(int percent);
    [[nodiscard]] int ZoomPercent() const { return m_zoomPercent; }

    // Stops the poll without touching the event log (the link was dropped to reconnect).
    void StopPolling();
    [[nodiscard]] bool IsPolling() const;
    // A tick has been started and its results are not shown yet.
    [[nodiscard]] bool TickRunning() const { return m_ticksRunning > 0; }
    [[nodiscard]] int PollIntervalMs() const;
    [[nodiscard]] std::int32_t LastSequence() const { return m_lastSequence; }
    [[nodiscard]] const TickStats& Stats() const { return m_stats; }
    void ResetTickStats() { m_stats = {}; }

    [[nodiscard]] CLineList* EventLog() const { return m_eventLog; }
    [[nodiscard]] CLineList* VoiceCommands() const { return m_voiceCommands; }
    [[nodiscard]] CLineList* VoiceDictionary() const { return m_voiceDictionary; }
    [[nodiscard]] QListWidget* MoodsList() const { return m_moodsList; }
    [[nodiscard]] CPhotoPanel* PhotoPanel() const { return m_photo; }
    [[nodiscard]] CColorMapPanel* MapPanel(int channel) const {
        return m_maps[static_cast<std::size_t>(channel)];
    }
    [[nodiscard]] CRadarPanel* EyeRadar() const { return m_radar1; }
    [[nodiscard]] CRadarPanel* TopRadar() const { return m_radar2; }

signals:
    // After every tick, with what it already did: no request of its own.
    void TickFinished(const TickReport& report);
    // A connection update (hint 1) has been shown: the link is open and polled, or closed.
    void ConnectionShown();

private:
    // The controls of the form, each at its place in dialog units (KorvaViewForm.cpp).
    void CreateForm();
    void CreateCameraButtons();
    void ConnectControls();
    void AddConnectionLines();
    // The picture panels' client areas: their pictures at the form's zoom.
    void SizePicturePanels();
    // The poll timer: a tick starts unless one is still running, which then starts the next
    // as soon as it ends.
    void OnPollTimer();
    // The tick's exchanges go to the link's thread; FinishTick shows what they brought.
    void StartTick();
    void FinishTick(const PollReplies& replies, std::chrono::steady_clock::time_point started);
    // Each step shows its result and says whether it worked; an empty reply is not a failure.
    bool ShowPicture(const PollReplies& replies);
    bool ShowColorMaps(const PollReplies& replies);
    bool ShowEventRecords(const PollReplies& replies);
    bool ShowDictionary(const PollReplies& replies);
    void QueueSound(const PollReplies& replies);
    void RecordReplies(const PollReplies& replies, PollStep step);

    CKorvaDoc& m_document;
    CLineList* m_voiceCommands = nullptr;     // 1026
    QListWidget* m_moodsList = nullptr;       // 1019
    CLineList* m_voiceDictionary = nullptr;   // 1027
    CLineList* m_eventLog = nullptr;          // 1021
    CPhotoPanel* m_photo = nullptr;           // 1011
    std::array<CColorMapPanel*, 8> m_maps{};  // 1003 + channel
    CRadarPanel* m_radar1 = nullptr;          // 1012, eye view
    CRadarPanel* m_radar2 = nullptr;          // 1013, top view
    QTimer* m_pollTimer = nullptr;            // timer 1
    std::int32_t m_lastSequence = -1;         // -1: no record seen yet
    TickStats m_stats;
    int m_zoomPercent = 100;
    TickTraffic m_tickTraffic;  // filled by the steps of the tick being shown
    int m_ticksRunning = 0;     // started, not yet shown
    bool m_tickDue = false;     // the timer fired while a tick ran
};
