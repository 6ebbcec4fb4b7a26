#pragma once
// A value handed from one thread to another where only the newest counts (the next picture for
// the preview, the next statistics text): a new one replaces one not taken yet, so a slow
// reader drops values instead of holding the writer up.

#include <mutex>
#include <utility>

template <typename T>
class NewestOnly {
public:
    // True when nothing was waiting: the reader has to be told that a value is there.
    bool Put(const T& value) {
        const std::lock_guard lock(m_mutex);
        m_value = value;
        return !std::exchange(m_waiting, true);
    }
    // Swaps the newest value into `out` (its storage comes back for the next Put); false when
    // none waited.
    bool TakeInto(T& out) {
        const std::lock_guard lock(m_mutex);
        if (!m_waiting) {
            return false;
        }
        std::swap(out, m_value);
        m_waiting = false;
        return true;
    }

private:
    std::mutex m_mutex;
    T m_value{};
    bool m_waiting = false;
};
