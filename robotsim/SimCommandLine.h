#pragma once
// The robotsim program's command line: options that mirror SimOptions, so that fault
// scenarios are data handed to the same program the demo runs.

#include <string>
#include <vector>

#include "robotsim/RobotSim.h"

struct SimCommandLine {
    SimOptions options;
    bool help = false;
    bool version = false;    // --version: robotsim's own version, not the simulated robot's
    std::string replayPath;  // serve this session recording instead of the scene
    ReplaySource::Options replay;
};

// Fills `parsed` from the arguments (without the program name); false with a one-line
// reason in `error` for anything it does not understand.
[[nodiscard]] bool ParseSimCommandLine(const std::vector<std::string>& arguments,
                                       SimCommandLine& parsed, std::string& error);

// The text of --help.
[[nodiscard]] std::string SimUsage();
