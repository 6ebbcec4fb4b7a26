/*
 * Follows the health of the robot link and shows it as status bar text, shaded panels and, if the
 * loss rule asks for it, timed reconnection. Each tick report feeds the traffic figures and the
 * link's health; when the link turns out lost, BecomeLost decides between polling on, ending the
 * run and closing the link to try again. The one-shot reconnect timer is the only record that an
 * attempt is pending, so it must be started or stopped before ShowState builds its text.
 */
#include "monitor/ui/LinkWatch.h"

#include <QApplication>
#include <QTimer>

#include "monitor/core/StatusText.h"
#include "monitor/ui/ColorMapPanel.h"
#include "monitor/ui/KorvaDoc.h"
#include "monitor/ui/KorvaView.h"
#include "monitor/ui/LinkStatusBar.h"
#include "monitor/ui/PanelShade.h"
#include "monitor/ui/PhotoPanel.h"

namespace {

constexpr int kDisplayRefreshMs = 1000;
constexpr int kModalRetryMs = 1000;  // an attempt waits while a dialog or message box is open

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// Keeps the order, since the status bar takes the first text as the whole one.
QStringList Texts(const StatusForms& forms) {
    QStringList texts;
    for (const std::string& form : forms) {
        texts.append(QString::fromStdString(form));
    }
    return texts;
}

}  // namespace

CLinkWatch::CLinkWatch(CKorvaDoc& document, CKorvaView& view, CLinkStatusBar& statusBar,
                       QObject* parent)
    : QObject(parent), m_document(document), m_view(view), m_statusBar(statusBar) {
    m_shades[0] = new CPanelShade(view.PhotoPanel(), QStringLiteral("connection lost"));
    // Slot 0 is the photo panel, slots 1 to 8 are map channels 0 to 7; PanelsShaded can ask slot 0
    // alone because SetShaded switches them together.
    for (int channel = 0; channel < 8; ++channel) {
        m_shades[static_cast<std::size_t>(channel) + 1] =
            new CPanelShade(view.MapPanel(channel), QStringLiteral("lost"));
    }
    m_reconnectTimer = new QTimer(this);
    m_reconnectTimer->setObjectName(QStringLiteral("reconnectTimer"));
    m_reconnectTimer->setSingleShot(true);
    m_reconnectTimer->setTimerType(Qt::PreciseTimer);  // a coarse timer may fire 5 % early
    m_displayTimer = new QTimer(this);

    connect(&document, &CKorvaDoc::ConnectStarting, this, &CLinkWatch::OnConnectStarting);
    connect(&view, &CKorvaView::ConnectionShown, this, &CLinkWatch::OnConnectionShown);
    connect(&document, &CKorvaDoc::LinkCommandStarted, this, &CLinkWatch::StopReconnecting);
    connect(&document, &CKorvaDoc::CameraToolLaunched, this, &CLinkWatch::OnCameraToolLaunched);
    connect(&view, &CKorvaView::TickFinished, this, &CLinkWatch::OnTick);
    connect(m_reconnectTimer, &QTimer::timeout, this, &CLinkWatch::OnReconnectTimer);
    connect(m_displayTimer, &QTimer::timeout, this, &CLinkWatch::OnDisplayTimer);

    m_displayTimer->start(kDisplayRefreshMs);
    ShowState();
    ShowFigures();
}

double CLinkWatch::Now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
}

// Switching on while the link is already lost runs BecomeLost again under the new rule; a pending
// attempt is left alone.
void CLinkWatch::SetAutoReconnect(bool on) {
    m_lossRule.SetReconnect(on);
    if (!on) {
        StopReconnecting();
    } else if (m_health.State() == LinkState::ConnectionLost && !ReconnectPending()) {
        BecomeLost();
    }
}

void CLinkWatch::StopReconnecting() {
    if (!ReconnectPending()) {
        return;
    }
    m_reconnectTimer->stop();
    m_schedule.Reset();
    ShowState();
}

bool CLinkWatch::ReconnectPending() const {
    return m_reconnectTimer->isActive();
}

bool CLinkWatch::PanelsShaded() const {
    return m_shades[0]->isVisible();
}

void CLinkWatch::OnConnectStarting() {
    m_cameraToolHasRobot = false;
    m_health.SetConnecting();
    m_reason.clear();
    ShowState();
    m_statusBar.repaint();  // the connect that follows blocks the window
}

// An open session starts the figures afresh and ends any reconnection. A closed one gives a reason
// only if a connect attempt failed. Either way the shades go: they mark a lost link, not a closed
// one.
void CLinkWatch::OnConnectionShown() {
    if (m_document.Session().IsOpen()) {
        m_health.SetConnected();
        m_figures.Restart(Now());
        m_reconnectTimer->stop();
        m_schedule.Reset();
        m_reason.clear();
        SetShaded(false);
    } else {
        m_health.SetDisconnected();
        m_reason = m_document.Session().LastConnectFailure() == ConnectFailure::None
                       ? QString()
                       : m_document.ConnectFailureReason();
        SetShaded(false);
    }
    ShowState();
    ShowFigures();
}

// The reason is set before BecomeLost, which may send it out with RunEndRequested. If polling went
// on through the loss, the link can come back, and the other branch then lifts the shades.
void CLinkWatch::OnTick(const TickReport& report) {
    m_figures.AddTick(Now(), report.traffic);
    if (m_health.AddTick(report.everyStepFailed, report.peerClosed)) {
        if (m_health.State() == LinkState::ConnectionLost) {
            m_reason = Text(ExchangeFailureText(report.lastFailure));
            BecomeLost();
        } else {
            m_reason.clear();
            SetShaded(false);
        }
        ShowState();
    }
    ShowFigures();
}

void CLinkWatch::OnCameraToolLaunched(bool started) {
    m_cameraToolHasRobot = started;
    if (started) {
        m_health.SetDisconnected();
        m_reason.clear();
        SetShaded(false);
    }
    ShowState();
}

// Reconnection drops the dead link quietly, keeping the event log as it is.
void CLinkWatch::BecomeLost() {
    SetShaded(true);
    // The shades are already up because they apply to every action. KeepPolling leaves link and
    // ticks running; EndRun stops the polling and hands the reason on; otherwise the link is
    // closed and the delays start over.
    const LinkLossAction action = m_lossRule.Action();
    if (action == LinkLossAction::KeepPolling) {
        return;
    }
    m_view.StopPolling();
    if (action == LinkLossAction::EndRun) {
        emit RunEndRequested(QString::fromUtf8(LinkStateText(m_health.State())) +
                             QStringLiteral(": ") + m_reason);
        return;
    }
    m_document.CloseLink();
    m_schedule.Reset();
    ScheduleAttempt();
}

void CLinkWatch::ScheduleAttempt() {
    m_reconnectTimer->start(m_schedule.NextDelayMs());
    ShowState();
}

void CLinkWatch::OnReconnectTimer() {
    // Waiting for a dialog to close takes no new delay from the schedule, which stays as it is.
    if (QApplication::activeModalWidget() != nullptr) {
        m_reconnectTimer->start(kModalRetryMs);
        return;
    }
    // The timer is no longer active here, so the text is set directly rather than through
    // ShowState, and painted at once because the attempt runs before control returns to the event
    // loop.
    m_statusBar.SetState(
        QStringLiteral("connection lost: reconnecting (attempt %1)").arg(m_schedule.Attempts()));
    m_statusBar.repaint();
    if (m_document.ReconnectQuietly()) {
        m_document.UpdateAllViews(kHintConnectionChanged);
        return;
    }
    m_reason = QStringLiteral("attempt %1 failed: %2")
                   .arg(m_schedule.Attempts())
                   .arg(m_document.ConnectFailureReason());
    ScheduleAttempt();
}

void CLinkWatch::OnDisplayTimer() {
    // While ticks run they refresh the figures; otherwise the rates fall and the age grows.
    if (Now() - m_lastShown >= kDisplayRefreshMs / 1000.0 * 0.9) {
        ShowFigures();
    }
    if (ReconnectPending()) {
        ShowState();
    }
}

void CLinkWatch::ShowState() {
    m_statusBar.SetAddress(Text(AddressPortText(m_document.Session().Options().address)));
    QString state = QString::fromUtf8(LinkStateText(m_health.State()));
    if (m_health.State() == LinkState::Disconnected && m_cameraToolHasRobot) {
        state += QStringLiteral(": the camera tool has the robot");
    } else if (!m_reason.isEmpty()) {
        state += QStringLiteral(": ") + m_reason;
    }
    if (ReconnectPending()) {
        // Rounded up: 2001 ms left shows 3 s and 2000 ms shows 2 s.
        const int seconds = (m_reconnectTimer->remainingTime() + 999) / 1000;
        state += QStringLiteral("; next attempt in %1 s").arg(seconds);
    }
    m_statusBar.SetState(state);
}

void CLinkWatch::ShowFigures() {
    // One reading of the clock serves all the figures, and noting it keeps OnDisplayTimer from
    // repeating the work soon after a tick.
    const double now = Now();
    m_lastShown = now;
    const LinkRates rates = m_figures.RatesAt(now);
    m_statusBar.SetField(kStatusTransfer, Texts(TransferForms(rates)));
    m_statusBar.SetField(kStatusRecords,
                         Texts(RecordsForms(rates, m_figures.Totals().lostRecords)));
    m_statusBar.SetField(kStatusReplyAge, Texts(ReplyAgeForms(m_figures.ReplyAgeAt(now))));
    ShowRecording();
}

void CLinkWatch::ShowRecording() {
    const SessionRecording& recording = m_document.Session().Recording();
    if (!recording.IsRecording() && !recording.StopReason().empty()) {
        m_statusBar.SetField(kStatusRecording,
                             Texts(RecordingStoppedForms(recording.StopReason())));
        return;
    }
    m_statusBar.SetField(kStatusRecording,
                         Texts(RecordingForms(recording.IsRecording(), recording.ElapsedSeconds(),
                                              recording.FileBytes())));
    // Sent at every refresh while the recording runs and reports failure, not just once.
    if (recording.IsRecording() && recording.Failed()) {
        emit RecordingFailed();
    }
}

void CLinkWatch::SetShaded(bool shaded) {
    for (CPanelShade* shade : m_shades) {
        shade->setVisible(shaded);
        if (shaded) {
            shade->raise();
        }
    }
}
