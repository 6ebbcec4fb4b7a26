#pragma once
// Watches the link for the user: fills the status bar once a tick from what the tick did,
// declares the connection lost (dimming the photo and map panels) and does what the loss rule
// says: connects again on a growing back-off with no message box when asked to, or asks for an
// unattended run's end.

#include <QObject>
#include <QString>

#include <array>
#include <chrono>

#include "monitor/core/LinkFigures.h"
#include "monitor/core/LinkHealth.h"
#include "monitor/core/LinkLossRule.h"
#include "monitor/core/ReconnectSchedule.h"

class CKorvaDoc;
class CKorvaView;
class CLinkStatusBar;
class CPanelShade;
class QTimer;
struct TickReport;

inline constexpr char kReconnectEntry[] = "ReconnectAutomatically";  // in section "Settings"

class CLinkWatch : public QObject {
    Q_OBJECT
public:
    // The recording's time and size, why it stopped after a failed write, or nothing when no
    // session is recorded. A failed write is announced with RecordingFailed.
    void ShowRecording();
    CLinkWatch(CKorvaDoc& document, CKorvaView& view, CLinkStatusBar& statusBar,
               QObject* parent = nullptr);

    // "Aibo > Reconnect Automatically".
    void SetAutoReconnect(bool on);
    [[nodiscard]] bool AutoReconnect() const { return m_lossRule.Reconnect(); }
    // An unattended run: a lost connection without reconnection ends it (RunEndRequested).
    void SetUnattended(bool on) { m_lossRule.SetUnattended(on); }
    // Ends the attempts (the user connects, launches the camera tool, or the program closes).
    void StopReconnecting();

    [[nodiscard]] LinkState State() const { return m_health.State(); }
    [[nodiscard]] const LinkFigures& Figures() const { return m_figures; }
    [[nodiscard]] bool ReconnectPending() const;
    // Automatic attempts made since the connection was lost.
    [[nodiscard]] int ReconnectAttempts() const { return m_schedule.Attempts(); }
    [[nodiscard]] bool PanelsShaded() const;

signals:
    // A write of the running recording failed; it takes nothing more until it is stopped.
    void RecordingFailed();
    // The connection is lost and the run should end, with why ("connection lost: the robot
    // closed the connection"). The poll has stopped.
    void RunEndRequested(const QString& reason);

private:
    void OnConnectStarting();
    void OnConnectionShown();
    void OnTick(const TickReport& report);
    void OnCameraToolLaunched(bool started);
    void OnReconnectTimer();
    void OnDisplayTimer();

    void BecomeLost();
    void ScheduleAttempt();
    void ShowState();
    void ShowFigures();
    void SetShaded(bool shaded);
    [[nodiscard]] double Now() const;

    CKorvaDoc& m_document;
    CKorvaView& m_view;
    CLinkStatusBar& m_statusBar;
    std::array<CPanelShade*, 9> m_shades{};  // the photo panel and the eight maps
    QTimer* m_reconnectTimer = nullptr;
    QTimer* m_displayTimer = nullptr;

    LinkHealth m_health;
    LinkFigures m_figures;
    ReconnectSchedule m_schedule;
    LinkLossRule m_lossRule;
    bool m_cameraToolHasRobot = false;
    QString m_reason;  // why the link failed, shown after the state
    double m_lastShown = -1.0;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};
