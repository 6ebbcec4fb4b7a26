#pragma once
// The status bar under the form: the robot's address and port, the link's state (with the
// reason of a failure or the reconnection's progress), the recording and the live view while
// they run, pictures and kilobytes a second, event records a second with the lost ones, and
// the age of the last good reply. The address and the state show whole: when the bar is too
// narrow, the figures take shorter forms, then show only in the tooltip (the state's lists
// them). A state that still does not fit ends in "…"; no text widens the window.

#include <QStatusBar>
#include <QStringList>

#include <array>

#include "monitor/core/StatusBarFit.h"

class CElidingLabel;

class CLinkStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit CLinkStatusBar(QWidget* parent = nullptr);

    // A field's texts: the whole one, then shorter ones; none (or an empty whole text) hides
    // the field (the recording and the live view have none while they do not run).
    void SetField(StatusField field, const QStringList& forms);

    // The two fields that always show whole.
    void SetAddress(const QString& text);
    void SetState(const QString& text);
    // Said in the live field's tooltip, after its whole text (empty: nothing more).
    void SetLiveToolTip(const QString& text);

    // The whole texts, whatever form shows.
    [[nodiscard]] QString AddressText() const;
    [[nodiscard]] QString StateText() const;
    [[nodiscard]] QString TransferText() const;
    [[nodiscard]] QString RecordsText() const;
    [[nodiscard]] QString ReplyAgeText() const;
    [[nodiscard]] QString RecordingText() const;
    [[nodiscard]] QString LiveText() const;
    [[nodiscard]] QString LiveToolTip() const { return m_liveToolTip; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Field {
        CElidingLabel* label = nullptr;
        QStringList forms;
    };

    CElidingLabel* AddField(const char* name, bool stretches);
    [[nodiscard]] QString WholeText(StatusField field) const;
    [[nodiscard]] QString ToolTipOf(StatusField field) const;
    // Chooses every field's form for the room the fields have, and shows them.
    void Refit();

    QWidget* m_fieldRow = nullptr;
    std::array<Field, kStatusFieldCount> m_fields;
    QString m_liveToolTip;
};
