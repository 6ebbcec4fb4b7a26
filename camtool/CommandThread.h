#pragma once
// A camera command run on a thread of its own, so that the user-interface thread goes on
// drawing and reading the stop keys while the command waits for the robot.

#include <atomic>
#include <functional>
#include <thread>

class CommandThread {
public:
    // Starts the command; `ended` is called on the command's thread once it returned (the
    // owner's loop wakes to see Finished).
    CommandThread(std::function<void()> command, std::function<void()> ended);
    ~CommandThread();  // waits for the command to end
    CommandThread(const CommandThread&) = delete;
    CommandThread& operator=(const CommandThread&) = delete;

    [[nodiscard]] bool Finished() const { return m_finished.load(); }

private:
    std::atomic<bool> m_finished{false};
    std::thread m_thread;  // last: started once the flag exists
};
