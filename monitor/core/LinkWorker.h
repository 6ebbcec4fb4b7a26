#pragma once
// One thread that owns the robot link while it works: jobs run there one at a time, in the
// order they were posted, and each job's hand-back runs afterwards on the owner's thread, in
// the same order. The owner never waits for the network unless it asks to (WaitIdle). With
// the thread off, a job and its hand-back run at once on the caller's thread, as if inline.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

class LinkWorker {
public:
    using Work = std::function<void()>;  // runs on the worker
    using Then = std::function<void()>;  // runs on the owner's thread, after its work
    // Called on the worker whenever a hand-back is ready: the owner arranges for Deliver() to
    // run soon on its own thread (a queued call). May be empty when the owner only waits.
    using Wake = std::function<void()>;

    LinkWorker(bool threaded, Wake wake);
    ~LinkWorker();  // Stop()
    LinkWorker(const LinkWorker&) = delete;
    LinkWorker& operator=(const LinkWorker&) = delete;

    [[nodiscard]] bool Threaded() const { return m_threaded; }

    // Owner's thread only. After Stop, nothing runs.
    void Post(Work work, Then then = {});
    // Runs the hand-backs that are ready, oldest first; a hand-back may post again.
    void Deliver();
    // Blocks until every job posted (also by the hand-backs it delivers) has run and been
    // handed back; bounded by what the jobs themselves wait for.
    void WaitIdle();
    // Jobs posted whose hand-back has not run yet.
    [[nodiscard]] std::size_t Pending() const { return m_posted - m_delivered; }
    // Lets the running job end, drops the jobs not started and the hand-backs not delivered,
    // and ends the thread.
    void Stop();

private:
    struct Job {
        Work work;
        Then then;
    };
    void Run();
    void RunInline(Job job);

    const bool m_threaded;
    const Wake m_wake;
    // Owner's thread only.
    std::size_t m_posted = 0;
    std::size_t m_delivered = 0;
    bool m_stopped = false;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Job> m_waiting;  // not started
    std::deque<Then> m_ready;   // work done, hand-back not run
    bool m_working = false;     // the worker is inside a job's work
    bool m_stopping = false;
    std::thread m_thread;  // last: started once everything above is made
};
