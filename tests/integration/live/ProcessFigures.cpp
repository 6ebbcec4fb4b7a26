/*
 * Takes a snapshot of a process from its /proc folder and tells whether it has ended. A folder
 * that can't be opened yields figures with the read flag still false, not an error.
 */
#include "tests/integration/live/ProcessFigures.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

ProcessFigures ReadProcessFigures(pid_t pid) {
    ProcessFigures figures;
    const std::string folder = "/proc/" + std::to_string(pid);
    std::ifstream status(folder + "/status");
    if (!status) {
        return figures;
    }
    std::string name;
    // Reads word by word, so values and units of other lines pass through as names that match
    // nothing.
    while (status >> name) {
        if (name == "Threads:") {
            status >> figures.threads;
        } else if (name == "VmRSS:") {
            status >> figures.residentKib;
        } else if (name == "VmHWM:") {
            status >> figures.peakResidentKib;
        }
    }
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator(folder + "/fd", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        ++figures.descriptors;
    }
    figures.read = figures.threads > 0 && !error;
    return figures;
}

bool ProcessEnded(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return true;
    }
    // The state follows the command name, which is in parentheses and may hold spaces.
    const std::size_t close = line.rfind(')');
    // In "12 (a b) Z 1" the last parenthesis is at 7 and the state at 9; a line too short for a
    // state counts as ended.
    return close == std::string::npos || close + 2 >= line.size() || line[close + 2] == 'Z';
}
