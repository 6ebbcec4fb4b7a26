#include "platform/LinkWorker.h"

#include <cassert>
#include <utility>

LinkWorker::LinkWorker(HandOff::Wake wake) : m_handOff(std::move(wake)) {
    m_thread = std::thread([this] { Run(); });
}

LinkWorker::~LinkWorker() {
    Stop();
}

void LinkWorker::Post(Work work, Then then) {
    assert(m_handOff.OnOwnerThread() && "LinkWorker::Post off its owner's thread");
    if (m_stopped || !m_handOff.OnOwnerThread()) {
        return;
    }
    ++m_posted;
    // The hand-back counts as delivered when it runs, so Pending covers the whole round trip.
    Work job = [this, work = std::move(work), then = std::move(then)]() mutable {
        if (work) {
            work();
        }
        m_handOff.Post([this, then = std::move(then)] {
            ++m_delivered;
            if (then) {
                then();
            }
        });
    };
    {
        const std::lock_guard lock(m_mutex);
        m_waiting.push_back(std::move(job));
    }
    m_changed.notify_all();
}

void LinkWorker::Run() {
    for (;;) {
        Work job;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_stopping || !m_waiting.empty(); });
            if (m_stopping) {
                return;
            }
            job = std::move(m_waiting.front());
            m_waiting.pop_front();
        }
        job();
    }
}

void LinkWorker::WaitIdle() {
    assert(m_handOff.OnOwnerThread());
    while (Pending() > 0 && !m_stopped) {
        if (!m_handOff.RunPending()) {
            m_handOff.WaitForWork();
        }
    }
}

void LinkWorker::Stop() {
    if (m_stopped) {
        return;
    }
    m_stopped = true;
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_waiting.clear();
    }
    m_changed.notify_all();
    // Closed before the join: a running job that calls over to this thread is refused, not
    // left waiting for a thread that waits for it.
    m_handOff.Close();
    if (m_thread.joinable()) {
        m_thread.join();
    }
    m_delivered = m_posted;
}
