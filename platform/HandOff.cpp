/*
 * Passes work from other threads to one owner thread through a queue guarded by a mutex, with one
 * condition variable for both directions. Post and Call append an entry, notify and invoke the
 * wake callback; RunPending takes entries from the front and runs them. A Call's entry points to
 * an integer on the caller's stack, which the owner sets under the mutex to end the wait.
 */
#include "platform/HandOff.h"

#include <cassert>
#include <utility>

HandOff::HandOff(Wake wake) : m_wake(std::move(wake)), m_owner(std::this_thread::get_id()) {}

HandOff::~HandOff() {
    Close();
}

void HandOff::Post(std::function<void()> work) {
    {
        const std::lock_guard lock(m_mutex);
        if (m_closed) {
            return;
        }
        m_waiting.push_back({std::move(work), nullptr});
    }
    m_changed.notify_all();
    if (m_wake) {
        m_wake();
    }
}

bool HandOff::Call(const std::function<void()>& work) {
    assert(!OnOwnerThread() && "HandOff::Call on its owner's thread would wait for itself");
    if (OnOwnerThread()) {
        return false;
    }
    int outcome = 0;
    {
        const std::lock_guard lock(m_mutex);
        if (m_closed) {
            return false;
        }
        m_waiting.push_back({work, &outcome});
    }
    m_changed.notify_all();
    // Invoked without the lock, because the callback may reach back into this object and
    // std::mutex is not recursive.
    if (m_wake) {
        m_wake();
    }
    std::unique_lock lock(m_mutex);
    // The predicate covers work that finished or was dropped before this wait began, and ignores
    // notifications meant for other waiters. Returning earlier would leave the entry pointing to a
    // dead local variable.
    m_changed.wait(lock, [&outcome] { return outcome != 0; });
    return outcome > 0;
}

bool HandOff::RunPending() {
    assert(OnOwnerThread() && "HandOff::RunPending off its owner's thread");
    if (!OnOwnerThread()) {
        return false;
    }
    bool ran = false;
    // One at a time: the work may run RunPending again (a nested wait) and must keep the order.
    for (;;) {
        Entry entry;
        {
            const std::lock_guard lock(m_mutex);
            if (m_waiting.empty()) {
                return ran;
            }
            entry = std::move(m_waiting.front());
            m_waiting.pop_front();
        }
        if (entry.work) {
            entry.work();
        }
        ran = true;
        if (entry.outcome != nullptr) {
            {
                const std::lock_guard lock(m_mutex);
                *entry.outcome = 1;
            }
            m_changed.notify_all();
        }
    }
}

void HandOff::WaitForWork() {
    assert(OnOwnerThread());
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_closed || !m_waiting.empty(); });
}

void HandOff::Close() {
    std::deque<Entry> dropped;
    {
        const std::lock_guard lock(m_mutex);
        m_closed = true;
        // Swapped into a local declared outside the lock's scope, so the dropped functions are
        // destroyed after the mutex is released.
        dropped.swap(m_waiting);
        for (Entry& entry : dropped) {
            if (entry.outcome != nullptr) {
                *entry.outcome = -1;
            }
        }
    }
    m_changed.notify_all();
}
