#include "camtool/CaptureStatusDlg.h"

#include <QLabel>

#include "platform/DialogLayout.h"

namespace {

constexpr char kInstruction[] =
    "Click mouse or hit Escape key to stop\n         (Hold down until it stops)";

}  // namespace

CCaptureStatusDlg::CCaptureStatusDlg(QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::FramelessWindowHint) {
    setObjectName("133");
    setWindowTitle("Lumivor");
    m_status = new QLabel("Hello!", this);
    m_status->setObjectName("1032");
    m_stats = new QLabel("(this space for rent)", this);
    m_stats->setObjectName("1033");
    m_stats->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_stats->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* instruction = new QLabel(kInstruction, this);

    SizeInDialogUnits(this, 170, 124);
    PlaceInDialogUnits(m_status, this, 25, 14, 113, 8);
    PlaceInDialogUnits(m_stats, this, 25, 33, 113, 58);
    PlaceInDialogUnits(instruction, this, 19, 98, 127, 19);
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
