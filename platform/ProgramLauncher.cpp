/*
 * Finds a program by name and starts it detached. The one-argument form searches the running
 * program's own folder, and both forms go through FindProgram, so folders win over PATH.
 */
#include "platform/ProgramLauncher.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

bool StartProgramDetached(const QString& name) {
    return StartProgramDetached(name, {}, {QCoreApplication::applicationDirPath()});
}

QString FindProgram(const QString& name, const QStringList& folders) {
    for (const QString& folder : folders) {
        const QFileInfo candidate(folder + '/' + name);
        // An empty folder is skipped because it would turn "tool" into "/tool", a file in the root
        // directory.
        if (!folder.isEmpty() && candidate.isFile() && candidate.isExecutable()) {
            return candidate.absoluteFilePath();
        }
    }
    return QStandardPaths::findExecutable(name);
}

bool StartProgramDetached(const QString& name, const QStringList& arguments,
                          const QStringList& folders, QString* error) {
    const QString program = FindProgram(name, folders);
    if (program.isEmpty()) {
        if (error != nullptr) {
            QStringList places = folders;
            // Empty entries were not searched, so the message doesn't list them.
            places.removeAll(QString());
            places.append(QStringLiteral("PATH"));
            *error = QStringLiteral("no program named %1 in %2").arg(name, places.join(", "));
        }
        return false;
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // True means only that the program was started, not that it went on to succeed.
    if (!process.startDetached()) {
        if (error != nullptr) {
            *error = program + QStringLiteral(": ") + process.errorString();
        }
        return false;
    }
    return true;
}
