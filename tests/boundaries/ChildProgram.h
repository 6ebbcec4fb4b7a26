#pragma once
// A program of the build run as a child process, without a shell: its output in a file, its
// environment the test's own plus a few settings, stopped and reaped when the test ends.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

class ChildProgram {
public:
    ChildProgram() = default;
    ~ChildProgram();  // stops a child still running
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    // Starts program with arguments; stdout and stderr go to outputPath. settings are
    // "NAME=value" entries added to (or replacing in) the environment; "NAME=" entries
    // remove NAME. False when the program could not be started.
    [[nodiscard]] bool Start(const std::string& program, const std::vector<std::string>& arguments,
                             const std::vector<std::string>& settings,
                             const std::string& outputPath);
    [[nodiscard]] pid_t Pid() const { return m_pid; }
    // True while the child has not exited (it is reaped when it has).
    [[nodiscard]] bool Running();
    // SIGTERM, then SIGKILL after a grace time; the exit status, or -1 when killed by a signal.
    int Stop();

private:
    pid_t m_pid = -1;
    int m_status = 0;
};

// Polls condition every 20 ms until it holds or the time is up; its last result.
[[nodiscard]] bool WaitUntil(const std::function<bool()>& condition,
                             std::chrono::milliseconds limit);

// The whole of a text file; empty when it cannot be read.
[[nodiscard]] std::string ReadTextFile(const std::string& path);
