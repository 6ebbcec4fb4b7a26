// Korvalis: watches an AIBO robot live over the network.
#include <QApplication>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "monitor/core/KorvalisOptions.h"
#include "monitor/ui/KorvalisApp.h"
#include "platform/VersionText.h"

int main(int argc, char** argv) {
    // A write past the user's file-size limit then fails with EFBIG and ends the recording
    // with its message, as a full disk does, instead of killing the program mid-write. Set
    // before any thread starts, so every thread has it.
    std::signal(SIGXFSZ, SIG_IGN);
    // The command line is checked before any window system is needed, so --help, --version
    // and a wrong option work without a display.
    const KorvalisOptions options =
        ParseKorvalisOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!options.errors.empty()) {
        std::fputs(BadCommandLineText("Korvalis", options.errors).c_str(), stderr);
        return kBadCommandLineExitCode;
    }
    if (options.help) {
        std::fputs(KorvalisUsage().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::fputs(VersionText("Korvalis").c_str(), stdout);
        return 0;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvalis"));
    int result = 0;
    {
        CKorvalisApp korvalis;
        QStringList arguments = QApplication::arguments();
        arguments.removeFirst();
        if (!korvalis.InitInstance(arguments)) {
            korvalis.ExitInstance();
            return korvalis.ExitCode();
        }
        if (!korvalis.QuitRequested()) {
            result = QApplication::exec();
        }
        korvalis.ExitInstance();
        if (korvalis.ExitCode() != 0) {
            result = korvalis.ExitCode();
        }
    }
    return result;
}
