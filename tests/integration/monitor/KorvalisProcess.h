#pragma once
// Runs the Korvalis program (or another of the build's programs) as a child process,
// unattended, and reads its --stats line.

#include <QString>
#include <QStringList>

#include <optional>

struct KorvalisRun {
    bool finished = false;  // ended on its own within the time allowed
    int exitCode = -1;
    QString out;
    QString err;
    double seconds = 0.0;  // from start to end
};

struct StatsFigures {
    long long ticks = 0;
    long long failedSteps = 0;
    long long messages = 0;
};

// Starts Korvalis with these arguments in a fresh folder (audio through SDL's disk driver,
// unless environment, "NAME=value" entries, says otherwise) and waits at most waitMs for it to
// end; a program still running then is killed.
[[nodiscard]] KorvalisRun RunKorvalis(const QStringList& arguments, int waitMs,
                                      const QStringList& environment = {});
// The same for any of the build's programs, named by its path in the build tree
// ("camtool/Lumivor").
[[nodiscard]] KorvalisRun RunBuiltProgram(const QString& program, const QStringList& arguments,
                                          int waitMs, const QStringList& environment = {});

// The figures of the "ticks=N failed-steps=M messages=K" line in out, if there is one.
[[nodiscard]] std::optional<StatsFigures> ReadStats(const QString& out);
