/*
 * Runs a program with posix_spawn, polls it with waitpid and ends it with signals. A positive
 * m_pid stands for a child that has not been reaped yet; Running and Stop set it back to -1 once
 * they reap it, and a failed Start does the same. The wait status stays in m_status, so Stop can
 * still report how the child ended after Running has noticed the exit.
 */
#include "tests/boundaries/ChildProgram.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace {

std::string NameOf(const std::string& setting) {
    return setting.substr(0, setting.find('='));
}

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& settings) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string current = *entry;
        bool replaced = false;
        for (const std::string& setting : settings) {
            // Whole names are compared, so a setting for PATH leaves an inherited PATH_EXTRA
            // alone.
            replaced = replaced || NameOf(setting) == NameOf(current);
        }
        if (!replaced) {
            result.push_back(current);
        }
    }
    for (const std::string& setting : settings) {
        // "DISPLAY=" only removes: the loop above has dropped the inherited entry and nothing is
        // put back.
        if (setting.back() != '=') {
            result.push_back(setting);
        }
    }
    return result;
}

// The pointers lead into the strings' own buffers, so texts must outlive them unchanged. The
// closing null marks the end of the list for posix_spawn.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

ChildProgram::~ChildProgram() {
    if (m_pid > 0) {
        (void)Stop();
    }
}

bool ChildProgram::Start(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& settings, const std::string& outputPath) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envp = EnvironmentWith(settings);
    std::vector<char*> argvPointers = Pointers(argv);
    std::vector<char*> envpPointers = Pointers(envp);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // File actions run in the order added: stdout must already be the output file when stderr is
    // made a copy of it. Both then share one file offset and don't overwrite each other.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    const int result = ::posix_spawn(&m_pid, program.c_str(), &actions, nullptr,
                                     argvPointers.data(), envpPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
        m_pid = -1;
        return false;
    }
    return true;
}

bool ChildProgram::Running() {
    if (m_pid <= 0) {
        return false;
    }
    // With WNOHANG waitpid gives 0 while the child runs and its pid once it has ended. That call
    // also frees the pid for reuse, hence m_pid is cleared.
    if (::waitpid(m_pid, &m_status, WNOHANG) == m_pid) {
        m_pid = -1;
        return false;
    }
    return true;
}

int ChildProgram::Stop() {
    if (Running()) {
        ::kill(m_pid, SIGTERM);
        // The polling reaps the child itself, so SIGKILL and the blocking wait are needed only
        // when the five seconds run out.
        if (!WaitUntil([this] { return !Running(); }, std::chrono::seconds(5))) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &m_status, 0);
            m_pid = -1;
        }
    }
    return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            // One last look, as the condition may have come true since the check before the
            // deadline test.
            return condition();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::string ReadTextFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}
