/*
 * Runs the robotsim program once and returns its exit status with what it wrote to standard output
 * and standard error. The parent gathers both pipes until they close, the program reports that it
 * is listening, or the time runs out, and then reaps the child. A run that still has a pipe open
 * at that point is killed and gets status -1, so a program that serves by mistake cannot hang a
 * test.
 */
#include "tests/robotsim/RobotSimRun.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

RobotSimRun RunRobotSim(const std::vector<std::string>& arguments, int timeoutMs) {
    RobotSimRun run;
    int out[2];
    int err[2];
    if (::pipe(out) != 0) {
        return run;
    }
    if (::pipe(err) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return run;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        for (const int fd : {out[0], out[1], err[0], err[1]}) {
            ::close(fd);
        }
        std::string program = ROBOTSIM_PROGRAM;
        std::vector<std::string> copies = arguments;
        std::vector<char*> argv{program.data()};
        for (std::string& argument : copies) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    // Both pipes are drained together, so neither fills while the other is waited on.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* texts[2] = {&run.out, &run.err};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int open = 2;
    // Looks in all the output so far, so a listening line split over two reads is still found.
    const auto serving = [&run] { return run.out.find("robotsim listening on ") != run.out.npos; };
    while (open > 0 && !serving() && std::chrono::steady_clock::now() < deadline) {
        if (::poll(fds, 2, 50) <= 0) {
            continue;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                texts[i]->append(buffer, static_cast<std::size_t>(got));
            } else {
                ::close(fds[i].fd);
                // poll ignores a negative descriptor, so the closed pipe drops out while the other
                // is still read, and the loop below does not close it again.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (const pollfd& fd : fds) {
        if (fd.fd >= 0) {
            ::close(fd.fd);
        }
    }
    // The fork failed. Going on would call waitpid with -1, which waits for any child of the test
    // process.
    if (pid < 0) {
        return run;
    }
    if (open > 0) {
        ::kill(pid, SIGKILL);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The exit code counts only when both pipes reached their end: a program stopped while
    // listening leaves open above 0 and gives -1, as does a death by signal.
    run.status = open == 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}
