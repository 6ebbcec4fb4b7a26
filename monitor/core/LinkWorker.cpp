/*
 * Moves jobs from Post through m_waiting to the worker thread, and their hand-backs through
 * m_ready to the owner, who runs them in Deliver. m_mutex guards the two queues, m_working and
 * m_stopping; the counters and m_stopped belong to the owner's thread and need no lock.
 */
#include "monitor/core/LinkWorker.h"

LinkWorker::LinkWorker(bool threaded, Wake wake) : m_threaded(threaded), m_wake(std::move(wake)) {
    if (m_threaded) {
        m_thread = std::thread([this] { Run(); });
    }
}

LinkWorker::~LinkWorker() {
    Stop();
}

void LinkWorker::Post(Work work, Then then) {
    if (m_stopped) {
        return;
    }
    ++m_posted;
    if (!m_threaded) {
        RunInline({std::move(work), std::move(then)});
        return;
    }
    {
        const std::lock_guard lock(m_mutex);
        m_waiting.push_back({std::move(work), std::move(then)});
    }
    m_changed.notify_all();
}

void LinkWorker::RunInline(Job job) {
    if (job.work) {
        job.work();
    }
    ++m_delivered;
    if (job.then) {
        job.then();
    }
}

void LinkWorker::Run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_stopping || !m_waiting.empty(); });
            if (m_stopping) {
                return;
            }
            job = std::move(m_waiting.front());
            m_waiting.pop_front();
            // Set under the same lock that took the job out, so WaitIdle cannot see an empty queue
            // and an idle worker while a job is in hand.
            m_working = true;
        }
        if (job.work) {
            job.work();
        }
        {
            const std::lock_guard lock(m_mutex);
            m_ready.push_back(std::move(job.then));
            m_working = false;
        }
        m_changed.notify_all();
        // Called without the lock, since Deliver takes it.
        if (m_wake) {
            m_wake();
        }
    }
}

void LinkWorker::Deliver() {
    // One at a time, so that a hand-back that delivers again (by waiting) keeps the order.
    for (;;) {
        Then then;
        {
            const std::lock_guard lock(m_mutex);
            if (m_ready.empty() || m_stopped) {
                return;
            }
            then = std::move(m_ready.front());
            m_ready.pop_front();
        }
        // Counted before the hand-back runs, so a WaitIdle inside it does not wait for itself.
        ++m_delivered;
        if (then) {
            then();
        }
    }
}

void LinkWorker::WaitIdle() {
    while (Pending() > 0 && !m_stopped) {
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_waiting.empty() && !m_working; });
        }
        Deliver();
    }
}

void LinkWorker::Stop() {
    if (m_stopped) {
        return;
    }
    m_stopped = true;
    if (!m_threaded) {
        return;
    }
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_waiting.clear();
        m_ready.clear();
    }
    m_changed.notify_all();
    // Stop must not be called from a job: the thread would then join itself.
    if (m_thread.joinable()) {
        m_thread.join();
    }
    m_ready.clear();  // the job that was running when Stop came
    // Makes Pending() 0, although the dropped jobs were not handed back.
    m_delivered = m_posted;
}
