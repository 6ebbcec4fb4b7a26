/*
 * Gathers the candidate folders for this run and returns what the search finds among them.
 */
#include "monitor/ui/VoiceNameSearch.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include "KorvaBuildInfo.h"
#include "monitor/core/VoiceNameFile.h"
#include "platform/Profile.h"

std::string CurrentVoiceNameFile() {
    VoiceNameFolders folders;
    // The folder that holds the per-user profile ($XDG_CONFIG_HOME, or ~/.config).
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // An unknown location leaves userConfig empty instead of producing a path from the root.
    if (!config.isEmpty()) {
        folders.userConfig = (config + '/' + QString::fromUtf8(kProfileOrganisation)).toStdString();
    }
    // applicationDirPath needs an application object; without one the program folder stays empty.
    if (QCoreApplication::instance() != nullptr) {
        folders.program = QCoreApplication::applicationDirPath().toStdString();
    }
    folders.installedData = korva::kInstalledDataDir;
    return FindVoiceNameFile(VoiceNameFileCandidates(folders));
}
