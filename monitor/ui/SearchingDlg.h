#pragma once
// "Searching for AIBO...": a small captionless window shown while the connection is made.

#include <QDialog>

class CSearchingDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSearchingDlg(QWidget* parent = nullptr);

    // Shows the window and paints it at once, before the connection starts.
    void ShowNow();
};
