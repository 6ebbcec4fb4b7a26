#pragma once
// The one thread that owns the robot link while it exchanges: jobs run there one at a time,
// in the order they were posted, and each job's hand-back then runs on the owner's thread (the
// window's), in the same order, through the worker's hand-off. What the job itself hands over
// meanwhile (HandBacks().Post or Call) runs there too, in its place among the hand-backs.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/HandOff.h"

class LinkWorker {
public:
    using Work = std::function<void()>;  // runs on the worker
    using Then = std::function<void()>;  // runs on the owner's thread, after its work

    // The owner is the thread that makes the worker; wake as for HandOff.
    explicit LinkWorker(HandOff::Wake wake = {});
    ~LinkWorker();  // Stop()
    LinkWorker(const LinkWorker&) = delete;
    LinkWorker& operator=(const LinkWorker&) = delete;

    // Owner's thread only (elsewhere nothing is posted). After Stop, nothing runs.
    void Post(Work work, Then then = {});
    // Owner's thread: runs what is ready (hand-backs and what jobs handed over), oldest first.
    void RunHandBacks() { m_handOff.RunPending(); }
    // Owner's thread: blocks until every job posted (also by the hand-backs it runs) has run
    // and been handed back; bounded by what the jobs themselves wait for.
    void WaitIdle();
    // Owner's thread: jobs posted whose hand-back has not run yet.
    [[nodiscard]] std::size_t Pending() const { return m_posted - m_delivered; }
    [[nodiscard]] bool Idle() const { return Pending() == 0; }
    // For the jobs: calls to make on the owner's thread.
    [[nodiscard]] HandOff& HandBacks() { return m_handOff; }
    // Owner's thread: lets the running job end (its calls to the owner's thread are refused
    // from now), drops the jobs not started and the hand-backs not run, and ends the thread.
    // Not from inside work a job waits for with HandBacks().Call: that job cannot end first.
    void Stop();

private:
    void Run();

    HandOff m_handOff;
    // Owner's thread only.
    std::size_t m_posted = 0;
    std::size_t m_delivered = 0;
    bool m_stopped = false;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Work> m_waiting;  // not started
    bool m_stopping = false;
    std::thread m_thread;  // last: started once everything above is made
};
