#pragma once
// The About box: the program's icon, two lines about it, its version, copyright and licence,
// the voice name file in use (or that none was found) and an OK button.

#include <QDialog>

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};
