#pragma once
// A program run as a child of the test, with its output in files, that the test can signal,
// wait for with a time limit, and never leaves running.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();  // kills the child if it still runs
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Runs argv[0] with standard output and error into these files, without a display, with
    // these extra VAR=value settings.
    [[nodiscard]] bool Start(const std::vector<std::string>& argv, const std::string& outFile,
                             const std::string& errFile, const std::vector<std::string>& env = {});
    void Signal(int signal) const;
    // The exit status, or nullopt when it was ended by a signal or did not end in time (it is
    // then killed).
    std::optional<int> Wait(double timeoutSeconds);
    [[nodiscard]] bool EndedBySignal() const { return m_signalled; }
    [[nodiscard]] bool Running() const { return m_pid > 0; }

private:
    pid_t m_pid = -1;
    bool m_signalled = false;
};

// The whole text of a file; empty when it cannot be read.
[[nodiscard]] std::string ReadTextFile(const std::string& path);

// Waits until the file holds `text` (or the time runs out).
[[nodiscard]] bool WaitForText(const std::string& path, const std::string& text,
                               double timeoutSeconds);
