#pragma once
// The small status window of the LAN test and the capture: a status line, the statistics box
// and how to stop. Loops that never return to the event loop repaint it on every change.

#include <QDialog>

class QLabel;

class CCaptureStatusDlg : public QDialog {
public:
    explicit CCaptureStatusDlg(QWidget* owner);

    // Shows the window with its first status text.
    void Create(const QString& status);
    void SetStatus(const QString& status);
    void SetStats(const QString& stats);

    [[nodiscard]] QString Status() const;
    [[nodiscard]] QString Stats() const;

    // Escape does not close it: the command that opened it closes it, and a key meant as the
    // stop must not take away the window that says how to stop.
    void reject() override {}

private:
    QLabel* m_status = nullptr;
    QLabel* m_stats = nullptr;
};
