/*
 * Builds the About box entirely in its constructor, placing each control in dialog units so that
 * the layout follows the dialog's font.
 */
#include "monitor/AboutDlg.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "KorvaBuildInfo.h"
#include "monitor/DialogFont.h"
#include "platform/DialogLayout.h"

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Korvalis"));
    // Set before anything is sized or placed, since dialog units are derived from the font.
    setFont(DialogFont());
    SizeInDialogUnits(this, 235, 55);

    // The labels and the button have the dialog as parent, so Qt deletes them with it.
    auto* icon = new QLabel(this);
    icon->setPixmap(QIcon(QStringLiteral(":/monitor/korvalis.xpm")).pixmap(32, 32));
    PlaceInDialogUnits(icon, this, 11, 17, 20, 20);
    auto* nameLine = new QLabel(QStringLiteral("Korvalis - live monitor for the AIBO robot"), this);
    PlaceInDialogUnits(nameLine, this, 40, 10, 140, 8);
    auto* whatLine = new QLabel(
        QStringLiteral("Shows what the robot sees, hears and feels, as it happens."), this);
    PlaceInDialogUnits(whatLine, this, 40, 25, 188, 8);
    PlaceInDialogUnits(new QLabel(QStringLiteral("Version ") + korva::kVersion, this), this, 40, 38,
                       138, 8);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    // Lets Enter press the button.
    ok->setDefault(true);
    PlaceInDialogUnits(ok, this, 178, 7, 50, 14);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
