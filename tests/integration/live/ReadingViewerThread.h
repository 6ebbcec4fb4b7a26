#pragma once
// Reading viewers on a thread of their own, as viewers in other processes would be: their
// reading takes no time from the thread under measure. Figures are copied out every 20 ms.

#include <QThread>
#include <QUrl>

#include <atomic>
#include <cstdint>

class ReadingViewerThread : public QThread {
public:
    ReadingViewerThread(QUrl url, int viewers) : m_url(std::move(url)), m_viewerCount(viewers) {}
    ~ReadingViewerThread() override;

    // Ends the thread; its viewers close their connections first.
    void Stop();

    int Subscribed() const { return m_subscribed; }
    std::int64_t Messages() const { return m_messages; }
    std::int64_t Bytes() const { return m_bytes; }  // of message-data frames, all viewers

protected:
    void run() override;

private:
    QUrl m_url;
    int m_viewerCount;
    std::atomic<int> m_subscribed{0};
    std::atomic<std::int64_t> m_messages{0};
    std::atomic<std::int64_t> m_bytes{0};
};
