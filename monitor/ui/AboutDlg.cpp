/*
 * Builds the whole About box in the constructor, each item at a fixed place in dialog units.
 * Dialog units follow the font by definition, so the font is set before the first size is taken.
 * Only the voice name line has a length that depends on the machine; it is looked up anew for each
 * box and shortened to its label. The dialog is the parent of each widget and so deletes them.
 */
#include "monitor/ui/AboutDlg.h"

#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "KorvaBuildInfo.h"
#include "monitor/core/VoiceLines.h"
#include "monitor/ui/DialogFont.h"
#include "monitor/ui/VoiceNameSearch.h"
#include "platform/DialogLayout.h"
#include "platform/VersionText.h"

namespace {

QString VoiceNamesLine() {
    const std::string path = CurrentVoiceNameFile();
    // An empty path stands for no file found; the line then names the file that was looked for
    // instead of showing a blank.
    if (path.empty()) {
        return QStringLiteral("Voice names: no %1 found").arg(QString::fromUtf8(kVoiceNameFile));
    }
    return QStringLiteral("Voice names: %1")
        .arg(QFileInfo(QString::fromStdString(path)).absoluteFilePath());
}

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Korvalis"));
    setFont(DialogFont());
    SizeInDialogUnits(this, 235, 80);

    auto* icon = new QLabel(this);
    icon->setPixmap(QIcon(QStringLiteral(":/monitor/korvalis.xpm")).pixmap(32, 32));
    PlaceInDialogUnits(icon, this, 11, 17, 20, 20);
    auto* nameLine = new QLabel(QStringLiteral("Korvalis - live monitor for the AIBO robot"), this);
    PlaceInDialogUnits(nameLine, this, 40, 10, 140, 8);
    auto* whatLine = new QLabel(
        QStringLiteral("Shows what the robot sees, hears and feels, as it happens."), this);
    PlaceInDialogUnits(whatLine, this, 40, 25, 188, 8);
    PlaceInDialogUnits(new QLabel(QStringLiteral("Version ") + korva::kVersion, this), this, 40, 35,
                       138, 8);
    PlaceInDialogUnits(new QLabel(QString::fromUtf8(kCopyrightLine), this), this, 40, 46, 188, 8);
    PlaceInDialogUnits(new QLabel(QString::fromUtf8(kLicenceLine), this), this, 40, 56, 188, 8);
    auto* voiceNames = new QLabel(VoiceNamesLine(), this);
    voiceNames->setObjectName(QStringLiteral("voiceNameFile"));
    // Taken while the label still holds the whole line; after the shortening below, the full path
    // can be read only here.
    voiceNames->setToolTip(voiceNames->text());
    voiceNames->setTextInteractionFlags(Qt::TextSelectableByMouse);
    PlaceInDialogUnits(voiceNames, this, 11, 67, 217, 8);
    // Needs the label's final width, so it must follow the placing. Cutting in the middle keeps
    // both the start of the line and the file name at its end.
    voiceNames->setText(voiceNames->fontMetrics().elidedText(voiceNames->text(), Qt::ElideMiddle,
                                                             voiceNames->width()));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    PlaceInDialogUnits(ok, this, 178, 7, 50, 14);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
