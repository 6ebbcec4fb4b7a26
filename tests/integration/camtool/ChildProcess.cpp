/*
 * Forks and execs a program with its output sent to files, then polls for its end or for text in
 * those files. A positive m_pid marks a child not yet reaped: it blocks a second start, permits
 * signals and makes the destructor kill. Only Wait clears it, so a child that has already exited
 * still counts as running until then.
 */
#include "tests/integration/camtool/ChildProcess.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

ChildProcess::~ChildProcess() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
}

bool ChildProcess::Start(const std::vector<std::string>& argv, const std::string& outFile,
                         const std::string& errFile, const std::vector<std::string>& env) {
    if (argv.empty() || m_pid > 0) {
        return false;
    }
    // Everything the child needs is made before the fork: it only redirects and execs.
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    // The environment too: between fork and exec a threaded parent's child may not allocate.
    std::vector<std::string> dropped = {"DISPLAY=", "WAYLAND_DISPLAY="};
    for (const std::string& setting : env) {
        // Keeps the name with its equals sign, so "HOME=/x" gives "HOME=" and does not also drop
        // "HOMEPAGE=/y".
        dropped.push_back(setting.substr(0, setting.find('=') + 1));
    }
    std::vector<std::string> settings;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string setting(*entry);
        const bool replaced =
            std::any_of(dropped.begin(), dropped.end(),
                        [&](const std::string& name) { return setting.rfind(name, 0) == 0; });
        if (!replaced) {
            settings.push_back(setting);
        }
    }
    // Added after the filtering, so a DISPLAY passed in env still reaches the child.
    settings.insert(settings.end(), env.begin(), env.end());
    // These point into settings, which must not change from here until the exec.
    std::vector<char*> envp;
    for (std::string& setting : settings) {
        envp.push_back(setting.data());
    }
    envp.push_back(nullptr);
    // Close-on-exec drops these descriptors in the child, while the dup2 copies on standard output
    // and error stay open.
    const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0 || err < 0) {
        return false;
    }
    // A failed exec shows up only as exit status 127 from Wait, as Start has already returned
    // true.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        ::execve(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    ::close(out);
    ::close(err);
    if (pid < 0) {
        return false;
    }
    m_pid = pid;
    m_signalled = false;
    return true;
}

void ChildProcess::Signal(int signal) const {
    if (m_pid > 0) {
        ::kill(m_pid, signal);
    }
}

std::optional<int> ChildProcess::Wait(double timeoutSeconds) {
    if (m_pid <= 0) {
        return std::nullopt;
    }
    const auto deadline = Clock::now() + std::chrono::duration<double>(timeoutSeconds);
    int status = 0;
    pid_t done = 0;
    // The child is checked before the clock, so even a zero time limit collects one that has
    // already ended.
    while ((done = ::waitpid(m_pid, &status, WNOHANG)) == 0 && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (done == 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, &status, 0);
    }
    // Once reaped, the pid may be reused by the system, so it must not be signalled again.
    m_pid = -1;
    // Also true after a time-out, when the SIGKILL above ended the child.
    m_signalled = WIFSIGNALED(status);
    if (done == 0 || !WIFEXITED(status)) {
        return std::nullopt;
    }
    return WEXITSTATUS(status);
}

std::string ReadTextFile(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool WaitForText(const std::string& path, const std::string& text, double timeoutSeconds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(timeoutSeconds);
    // A file that does not exist yet reads as empty, so waiting may begin before it is created.
    while (ReadTextFile(path).find(text) == std::string::npos) {
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}
