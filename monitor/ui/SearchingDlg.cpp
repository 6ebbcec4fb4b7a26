#include "monitor/ui/SearchingDlg.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include "monitor/ui/DialogFont.h"
#include "platform/DialogLayout.h"

CSearchingDlg::CSearchingDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("searchingWindow"));
    // The window goes on drawing while the connection is made; the rest of the program waits
    // for it, as it waits for a message box (and an automatic reconnection holds off).
    setWindowModality(Qt::ApplicationModal);
    setFont(DialogFont());
    SizeInDialogUnits(this, 145, 48);
    // The thin border of a captionless popup.
    setStyleSheet(QStringLiteral("CSearchingDlg { border: 1px solid palette(dark); }"));
    auto* text = new QLabel(QStringLiteral("Searching for AIBO..."), this);
    PlaceInDialogUnits(text, this, 29, 20, 84, 8);
}

void CSearchingDlg::ShowNow() {
    // Captionless, so no window manager places it: the middle of the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    show();
    repaint();
    // Lets the window system map and draw it before the connection starts.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
