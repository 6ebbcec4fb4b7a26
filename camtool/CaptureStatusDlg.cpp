#include "camtool/CaptureStatusDlg.h"

#include <QLabel>

#include <algorithm>

#include "platform/DialogLayout.h"

namespace {

constexpr int kWidth = 170;        // dialog units
constexpr int kStatsHeight = 104;  // dialog units: twelve lines
constexpr int kHeight = 33 + kStatsHeight + 7 + 19 + 7;

constexpr char kInstruction[] =
    "Click mouse or hit Escape key to stop\n         (Hold down until it stops)";

}  // namespace

CCaptureStatusDlg::CCaptureStatusDlg(QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::FramelessWindowHint) {
    setObjectName("captureStatus");
    setWindowTitle("Lumivor");
    m_status = new QLabel("Hello!", this);
    m_status->setObjectName("statusText");
    m_stats = new QLabel("(this space for rent)", this);
    m_stats->setObjectName("statsText");
    m_stats->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_stats->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* instruction = new QLabel(kInstruction, this);

    // Tall enough that the transfer-rate lines and a recording's time and size leave the
    // frame-rate line in sight.
    SizeInDialogUnits(this, kWidth, kHeight);
    PlaceInDialogUnits(m_status, this, 25, 14, 113, 8);
    PlaceInDialogUnits(m_stats, this, 25, 33, 113, kStatsHeight);
    PlaceInDialogUnits(instruction, this, 19, 33 + kStatsHeight + 7, 127, 19);
    // A font wider than the box was drawn for widens the window rather than cutting the text.
    const int textWidth = std::max(instruction->width(), instruction->sizeHint().width());
    instruction->resize(textWidth, instruction->height());
    setFixedWidth(std::max(width(), textWidth + 2 * instruction->x()));
}

void CCaptureStatusDlg::Create(const QString& status) {
    show();
    SetStatus(status);
}

void CCaptureStatusDlg::SetStatus(const QString& status) {
    m_status->setText(status);
    repaint();
}

void CCaptureStatusDlg::SetStats(const QString& stats) {
    m_stats->setText(stats);
    repaint();
}

QString CCaptureStatusDlg::Status() const {
    return m_status->text();
}

QString CCaptureStatusDlg::Stats() const {
    return m_stats->text();
}
