#include "monitor/ui/LinkStatusBar.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>

#include <cmath>
#include <string>
#include <vector>

#include "monitor/ui/ElidingLabel.h"

namespace {

constexpr int kFieldMargin = 4;  // pixels each side of a field's text
constexpr int kFieldGap = 6;     // pixels between two fields, as the status bar keeps its own

}  // namespace

CLinkStatusBar::CLinkStatusBar(QWidget* parent) : QStatusBar(parent) {
    setObjectName(QStringLiteral("linkStatusBar"));
    setSizeGripEnabled(false);
    // The fields share one row whose width is what the bar has left, so that their forms are
    // chosen for exactly that; the row asks for no width, so no text widens the window.
    m_fieldRow = new QWidget(this);
    m_fieldRow->setObjectName(QStringLiteral("statusFields"));
    m_fieldRow->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(m_fieldRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kFieldGap);
    m_fields[kStatusAddress].label = AddField("statusAddress", false);
    m_fields[kStatusState].label = AddField("statusState", true);
    m_fields[kStatusRecording].label = AddField("statusRecording", false);
    m_fields[kStatusLive].label = AddField("statusLive", false);
    m_fields[kStatusTransfer].label = AddField("statusTransfer", false);
    m_fields[kStatusRecords].label = AddField("statusRecords", false);
    m_fields[kStatusReplyAge].label = AddField("statusReplyAge", false);
    addPermanentWidget(m_fieldRow, 1);

    m_fieldRow->installEventFilter(this);
    Refit();
}

CElidingLabel* CLinkStatusBar::AddField(const char* name, bool stretches) {
    auto* label = new CElidingLabel(stretches, m_fieldRow);
    label->setObjectName(QString::fromLatin1(name));
    label->setContentsMargins(kFieldMargin, 0, kFieldMargin, 0);
    // Only the state gives up room it was given; the others are shown in a form that fits.
    if (!stretches) {
        label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    }
    label->hide();
    static_cast<QHBoxLayout*>(m_fieldRow->layout())->addWidget(label, stretches ? 1 : 0);
    return label;
}

bool CLinkStatusBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_fieldRow && event->type() == QEvent::Resize) {
        Refit();
    }
    return QStatusBar::eventFilter(watched, event);
}

void CLinkStatusBar::SetField(StatusField field, const QStringList& forms) {
    QStringList shown = forms;
    if (shown.value(0).isEmpty()) {
        shown.clear();
    }
    if (m_fields[field].forms == shown) {
        return;
    }
    m_fields[field].forms = shown;
    Refit();
}

void CLinkStatusBar::Refit() {
    std::vector<StatusForms> fields;
    for (const Field& field : m_fields) {
        StatusForms forms;
        for (const QString& form : field.forms) {
            forms.push_back(form.toStdString());
        }
        fields.push_back(std::move(forms));
    }
    const QFontMetricsF metrics(m_fields[kStatusState].label->font());
    const auto width = [&metrics](const std::string& text) {
        // Rounded up as a field measures its own text, so that a form chosen fits whole.
        return static_cast<int>(std::ceil(metrics.horizontalAdvance(QString::fromStdString(text))));
    };
    // The gaps lie between fields: one more counted per field than there are.
    const std::vector<int> chosen = ChooseStatusForms(
        fields, StatusBarGiveWay(), m_fieldRow->contentsRect().width() + kFieldGap,
        2 * kFieldMargin + kFieldGap, width);

    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        CElidingLabel* label = m_fields[i].label;
        const bool shown = chosen[i] != kTooltipOnly;
        label->SetFullText(shown ? m_fields[i].forms[chosen[i]] : QString());
        label->setToolTip(ToolTipOf(static_cast<StatusField>(i)));
        label->setVisible(shown);
    }
    // What the bar has no room for is told by the state's tooltip.
    QString stateTip = ToolTipOf(kStatusState);
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        if (chosen[i] == kTooltipOnly && !m_fields[i].forms.isEmpty()) {
            stateTip += QLatin1Char('\n') + ToolTipOf(static_cast<StatusField>(i));
        }
    }
    m_fields[kStatusState].label->setToolTip(stateTip);
    m_fieldRow->layout()->activate();
}

QString CLinkStatusBar::WholeText(StatusField field) const {
    return m_fields[field].forms.value(0);
}

QString CLinkStatusBar::ToolTipOf(StatusField field) const {
    QString tip = WholeText(field);
    if (field == kStatusLive && !tip.isEmpty() && !m_liveToolTip.isEmpty()) {
        tip += QLatin1Char('\n') + m_liveToolTip;
    }
    return tip;
}

void CLinkStatusBar::SetAddress(const QString& text) {
    SetField(kStatusAddress, {text});
}

void CLinkStatusBar::SetState(const QString& text) {
    SetField(kStatusState, {text});
}

void CLinkStatusBar::SetLiveToolTip(const QString& text) {
    if (m_liveToolTip == text) {
        return;
    }
    m_liveToolTip = text;
    Refit();
}

QString CLinkStatusBar::AddressText() const {
    return WholeText(kStatusAddress);
}

QString CLinkStatusBar::StateText() const {
    return WholeText(kStatusState);
}

QString CLinkStatusBar::TransferText() const {
    return WholeText(kStatusTransfer);
}

QString CLinkStatusBar::RecordsText() const {
    return WholeText(kStatusRecords);
}

QString CLinkStatusBar::ReplyAgeText() const {
    return WholeText(kStatusReplyAge);
}

QString CLinkStatusBar::RecordingText() const {
    return WholeText(kStatusRecording);
}

QString CLinkStatusBar::LiveText() const {
    return WholeText(kStatusLive);
}
