#pragma once
// Work handed to one owner thread (the window's) from any thread: it runs there, in the order
// it was handed over, when the owner runs RunPending. Post leaves it to run; Call waits until
// it ran. The owner is the thread that made the hand-off; the threads that hand work over must
// be done with it before it goes.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class HandOff {
public:
    // Any thread, whenever something was handed over: the owner should run RunPending soon
    // (a queued call on its event loop). May be empty when the owner only waits.
    using Wake = std::function<void()>;

    explicit HandOff(Wake wake = {});
    ~HandOff();  // Close()
    HandOff(const HandOff&) = delete;
    HandOff& operator=(const HandOff&) = delete;

    [[nodiscard]] bool OnOwnerThread() const { return std::this_thread::get_id() == m_owner; }

    // Any thread; dropped once closed.
    void Post(std::function<void()> work);
    // Not the owner's thread: returns once the work ran there, true. False at once, without
    // running it, on the owner's thread (it would wait for itself for ever) or once closed;
    // false too when the hand-off closes while the call waits.
    [[nodiscard]] bool Call(const std::function<void()>& work);
    // Owner's thread only (elsewhere it runs nothing): runs what was handed over, oldest
    // first, including what the work it runs hands over meanwhile. True when it ran anything.
    bool RunPending();
    // Owner's thread: blocks until something is handed over (or the hand-off closes).
    void WaitForWork();
    // Owner's thread: drops what waits, releases waiting calls (false) and refuses the rest.
    void Close();

private:
    struct Entry {
        std::function<void()> work;
        int* outcome = nullptr;  // a Call's: 0 waiting, 1 ran, -1 dropped
    };

    const Wake m_wake;
    const std::thread::id m_owner;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Entry> m_waiting;
    bool m_closed = false;
};
