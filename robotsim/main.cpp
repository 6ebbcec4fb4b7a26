// robotsim: the simulated robot as a program, for the demo and for scripted fault scenarios.
#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/CommandLineReader.h"
#include "platform/VersionText.h"
#include "robotsim/RobotSim.h"
#include "robotsim/SimCommandLine.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    SimCommandLine parsed;
    std::string error;
    if (!ParseSimCommandLine(arguments, parsed, error)) {
        std::fputs(BadCommandLineText("robotsim", {error}).c_str(), stderr);
        return kBadCommandLineExitCode;
    }
    // Both flags are answered before a recording is loaded or a port opened, and help wins when
    // both are given.
    if (parsed.help) {
        std::fputs(SimUsage().c_str(), stdout);
        return 0;
    }
    if (parsed.version) {
        std::fputs(VersionText("robotsim").c_str(), stdout);
        return 0;
    }

    if (!parsed.replayPath.empty()) {
        // Loading comes before Start, so a refused recording ends the program before it listens.
        parsed.options.replay = std::make_shared<ReplaySource>();
        if (!parsed.options.replay->Load(parsed.replayPath, parsed.replay)) {
            std::fprintf(stderr, "robotsim: cannot replay %s: %s\n", parsed.replayPath.c_str(),
                         parsed.options.replay->LoadError().c_str());
            return 1;
        }
    }

    // Block the stop signals before the server thread starts, so that it inherits the mask
    // and only the wait below takes them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // A signal that arrives between here and sigwait stays pending and is taken there, so an early
    // stop is not lost.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    RobotSim sim(parsed.options);
    if (!sim.Start()) {
        std::fprintf(stderr, "robotsim: cannot listen on %s:%u: %s\n",
                     parsed.options.bindAddress.c_str(), parsed.options.port,
                     sim.ErrorText().c_str());
        return 1;
    }
    // The port comes from sim and not from the options, because port 0 asks for a free one.
    std::printf("robotsim listening on %s:%u\n", parsed.options.bindAddress.c_str(), sim.Port());
    // stdout is fully buffered when it goes to a pipe, so without the flush a script waiting for
    // this line would not see it.
    std::fflush(stdout);

    int signal = 0;
    // Stop runs as ordinary code after the wait, not inside a signal handler, where few calls are
    // allowed.
    sigwait(&stopSignals, &signal);
    sim.Stop();
    if (!parsed.options.quiet) {
        std::fprintf(stderr, "robotsim: stopped by signal %d\n", signal);
    }
    return 0;
}
