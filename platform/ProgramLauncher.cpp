#include "platform/ProgramLauncher.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

bool StartProgramDetached(const QString& name) {
    const QString beside = QCoreApplication::applicationDirPath() + '/' + name;
    QString program = QFileInfo(beside).isExecutable() ? beside : QString();
    if (program.isEmpty()) {
        program = QStandardPaths::findExecutable(name);
    }
    if (program.isEmpty()) {
        return false;
    }
    return QProcess::startDetached(program, {});
}
