#pragma once
// "Searching for AIBO...": a small captionless window shown while the blocking connect runs.

#include <QDialog>

class CSearchingDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSearchingDlg(QWidget* parent = nullptr);

    // Shows the window and paints it at once, before the caller blocks the event loop.
    void ShowNow();
};
