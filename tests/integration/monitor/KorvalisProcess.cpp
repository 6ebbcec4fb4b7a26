/*
 * Runs a built program to its end, or to its time limit, in a temporary folder that is removed
 * afterwards, and gathers its exit code, output and duration. The child inherits this process's
 * environment, changed so that it needs neither a display nor a sound card. ReadStats then works
 * on the gathered text alone.
 */
#include "tests/integration/monitor/KorvalisProcess.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <chrono>
#include <filesystem>

#include "tests/support/TestSupport.h"

KorvalisRun RunKorvalis(const QStringList& arguments, int waitMs, const QStringList& extra) {
    return RunBuiltProgram(QStringLiteral("monitor/Korvalis"), arguments, waitMs, extra);
}

KorvalisRun RunBuiltProgram(const QString& program, const QStringList& arguments, int waitMs,
                            const QStringList& extra) {
    KorvalisRun run;
    const std::string folder = MakeTempDir();
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("disk"));
    environment.insert(QStringLiteral("SDL_DISKAUDIOFILE"), QStringLiteral("/dev/null"));
    // Applied last, so an entry replaces a default above. Only the first '=' separates: "A=b=c"
    // sets A to "b=c".
    for (const QString& entry : extra) {
        environment.insert(entry.section('=', 0, 0), entry.section('=', 1));
    }
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(QString::fromStdString(folder));
    const auto start = std::chrono::steady_clock::now();
    process.start(QStringLiteral(KORVA_BUILD_DIR "/") + program, arguments);
    if (process.waitForStarted(10000)) {
        run.finished = process.waitForFinished(waitMs);
        if (!run.finished) {
            process.kill();
            // Waits again so that the killed child's status and last output are in before they are
            // read below.
            process.waitForFinished(5000);
        }
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A child ended by a signal, as by the kill above, has no exit code of its own and gives -1.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    // With an error code remove_all reports a failure instead of throwing, so a failed clean-up
    // does not lose the result.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return run;
}

std::optional<StatsFigures> ReadStats(const QString& out) {
    // Multiline lets ^ and $ match at line breaks, so the figures may stand among other output.
    static const QRegularExpression line(
        QStringLiteral("^ticks=(\\d+) failed-steps=(\\d+) messages=(\\d+)$"),
        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(out);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return StatsFigures{match.captured(1).toLongLong(), match.captured(2).toLongLong(),
                        match.captured(3).toLongLong()};
}
