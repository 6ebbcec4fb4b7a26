// Lumivor: the dialog, or with --test-lan / --capture a run without any window.
#include <QApplication>
#include <QCoreApplication>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "camtool/HeadlessOptions.h"
#include "camtool/HeadlessRun.h"
#include "camtool/LumivorApp.h"
#include "platform/CommandLineReader.h"
#include "platform/Profile.h"
#include "platform/VersionText.h"

int main(int argc, char** argv) {
    // A file-size limit must end a recording like a full disk (the write fails with EFBIG, the
    // file is closed and playable), not kill the program mid-write; before any thread starts.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::vector<std::string> args(argv + 1, argv + argc);
    HeadlessOptions options;
    std::string error;
    if (!ParseHeadlessOptions(args, options, error)) {
        std::cerr << BadCommandLineText("Lumivor", {error});
        return kBadCommandLineExitCode;
    }
    switch (options.mode) {
        case HeadlessOptions::Mode::Help:
            std::cout << HeadlessUsage();
            return 0;
        case HeadlessOptions::Mode::Version:
            std::cout << VersionText("Lumivor");
            return 0;
        case HeadlessOptions::Mode::TestLan:
        case HeadlessOptions::Mode::Capture: {
            const QCoreApplication app(argc, argv);
            SetProfileName("Lumivor");
            return RunHeadless(options, std::cout, std::cerr);
        }
        case HeadlessOptions::Mode::Dialog:
            break;
    }
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr &&
        std::getenv("QT_QPA_PLATFORM") == nullptr) {
        std::cerr << "Lumivor: no display for the dialog; --test-lan and --capture run without "
                     "one (see --help)\n";
        return 1;
    }
    const QApplication app(argc, argv);
    CLumivorApp lumivor;
    if (options.address) {
        lumivor.SetStartAddress(*options.address);
    }
    lumivor.InitInstance();
    return 0;
}
