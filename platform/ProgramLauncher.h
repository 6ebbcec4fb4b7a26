#pragma once
// Starts another program by name without waiting for it and without a shell: first the one
// beside the running program, then the one on PATH.

#include <QString>
#include <QStringList>

bool StartProgramDetached(const QString& name);

// The program named name, looked for in each of folders in turn, then on PATH; an empty text
// when it is nowhere.
[[nodiscard]] QString FindProgram(const QString& name, const QStringList& folders);

// Starts name with these arguments (each one a single argument, never read by a shell) from
// the first of folders that holds it, else from PATH. On failure *error (if given) says why.
bool StartProgramDetached(const QString& name, const QStringList& arguments,
                          const QStringList& folders, QString* error = nullptr);
