#pragma once
// Runs the built robotsim program to its end and keeps what it wrote, for the tests of what
// the program says when it cannot start.

#include <string>
#include <vector>

struct RobotSimRun {
    std::string out;  // standard output
    std::string err;  // standard error
    int status = -1;  // the exit status; -1 if it had to be killed or did not exit normally
};

// The program with these arguments, killed if it has not ended within the time. Every caller
// expects it to end by itself, so once it says it is listening it is killed at once.
[[nodiscard]] RobotSimRun RunRobotSim(const std::vector<std::string>& arguments,
                                      int timeoutMs = 20000);
