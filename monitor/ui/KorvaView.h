#pragma once
// The monitor's form: camera picture, colour maps, radars, voice lists, moods, event log and
// the camera buttons. It shows what the session's results bring; while connected its timer
// starts the session's poll ticks.

#include <QWidget>

#include <array>
#include <cstdint>

#include "monitor/core/SessionListener.h"
#include "monitor/core/TickReport.h"

class CColorMapPanel;
class CKorvaDoc;
class CLineList;
class CPhotoPanel;
class CRadarPanel;
class QListWidget;
class QTimer;

class CKorvaView : public QWidget, private SessionListener {
    Q_OBJECT
public:
    CKorvaView(CKorvaDoc& document, QWidget* parent = nullptr);
    ~CKorvaView() override;

    // Set-up: sizes the panels, resets the event log and the dictionary, connects, shows the
    // outcome. Runs at start and whenever the document is renewed or opened.
    void OnInitialUpdate();
    // Hint 1: the connection changed; every hint has the moods list shown again.
    void OnUpdate(int hint);
    // One poll tick, waited for: when it returns, its results are shown.
    void OnTimer();

    void OnClearEventLog();
    void OnClearVoiceCommands();
    void OnClearRadar();

    // Shows on the radars what one event body does to them.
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
    [[nodiscard]] bool TickRunning() const;
    [[nodiscard]] int PollIntervalMs() const;
    [[nodiscard]] std::int32_t LastSequence() const;
    [[nodiscard]] const TickStats& Stats() const;
    void ResetTickStats();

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
    // The picture panels' client areas: their pictures at the form's zoom.
    void SizePicturePanels();
    // The poll timer: a tick starts unless one is still running, which then starts the next
    // as soon as it ends.
    void OnPollTimer();
    void StartTick();

    // The session's results.
    void PictureShown(const FrameBuffer& frame) override;
    void MapsShown(const ColorDetectMap& map) override;
    void LineAdded(const std::string& line, const std::uint8_t* record, bool lostRecords) override;
    void MoodsShown(const std::vector<std::string>& lines) override;
    void VoiceCommandAdded(const std::string& line) override;
    void DictionaryShown(const std::vector<std::string>& lines) override;
    void RadarChanged(const RadarUpdate& change) override;
    void ConnectionChanged(bool open) override;
    void TickEnded(const TickReport& report) override;

    CKorvaDoc& m_document;
    CLineList* m_voiceCommands = nullptr;
    QListWidget* m_moodsList = nullptr;
    CLineList* m_voiceDictionary = nullptr;
    CLineList* m_eventLog = nullptr;
    CPhotoPanel* m_photo = nullptr;
    std::array<CColorMapPanel*, 8> m_maps{};  // by channel
    CRadarPanel* m_radar1 = nullptr;          // eye view
    CRadarPanel* m_radar2 = nullptr;          // top view
    QTimer* m_pollTimer = nullptr;
    int m_zoomPercent = 100;
    bool m_tickDue = false;  // the timer fired while a tick ran
};
