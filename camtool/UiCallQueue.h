#pragma once
// Calls a command's thread hands to the user-interface thread: they run there in the order
// they were made, each either left to run (Post) or waited for (Call). A queue without a thread
// behind it runs every call at once, on the caller's thread.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

class UiCallQueue {
public:
    using Wake = std::function<void()>;  // any thread: the owner should run RunPending soon

    UiCallQueue(bool threaded, Wake wake);
    UiCallQueue(const UiCallQueue&) = delete;
    UiCallQueue& operator=(const UiCallQueue&) = delete;

    [[nodiscard]] bool Threaded() const { return m_threaded; }

    void Post(std::function<void()> call);
    // Returns once the call has run on the owner's thread.
    void Call(const std::function<void()>& call);
    // Owner's thread: runs the waiting calls, oldest first.
    void RunPending();

private:
    struct Entry {
        std::function<void()> call;
        bool* ran = nullptr;  // a Call's flag, set under the lock once it ran
    };

    const bool m_threaded;
    const Wake m_wake;
    std::mutex m_mutex;
    std::condition_variable m_ran;
    std::deque<Entry> m_waiting;
};
