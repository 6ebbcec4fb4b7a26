#include "camtool/UiCallQueue.h"

#include <utility>

UiCallQueue::UiCallQueue(bool threaded, Wake wake)
    : m_threaded(threaded), m_wake(std::move(wake)) {}

void UiCallQueue::Post(std::function<void()> call) {
    if (!m_threaded) {
        call();
        return;
    }
    {
        const std::lock_guard lock(m_mutex);
        m_waiting.push_back({std::move(call), nullptr});
    }
    m_wake();
}

void UiCallQueue::Call(const std::function<void()>& call) {
    if (!m_threaded) {
        call();
        return;
    }
    bool ran = false;
    {
        const std::lock_guard lock(m_mutex);
        m_waiting.push_back({call, &ran});
    }
    m_wake();
    std::unique_lock lock(m_mutex);
    m_ran.wait(lock, [&ran] { return ran; });
}

void UiCallQueue::RunPending() {
    // One at a time: a call may open a window whose own event loop runs for a while, and the
    // entries behind it keep their place.
    for (;;) {
        Entry entry;
        {
            const std::lock_guard lock(m_mutex);
            if (m_waiting.empty()) {
                return;
            }
            entry = std::move(m_waiting.front());
            m_waiting.pop_front();
        }
        entry.call();
        if (entry.ran != nullptr) {
            {
                const std::lock_guard lock(m_mutex);
                *entry.ran = true;
            }
            m_ran.notify_all();
        }
    }
}
