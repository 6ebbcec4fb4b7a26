#pragma once
// A well-behaved live viewer on Qt's WebSocket client: it subscribes to every advertised
// channel, reads all it is sent, counts the messages and keeps the event-log lines (receive
// time and payload) to compare with the session recording.

#include <QObject>
#include <QString>
#include <QUrl>
#include <QWebSocket>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/integration/live/RecordedLog.h"

class ReadingViewer : public QObject {
    Q_OBJECT
public:
    explicit ReadingViewer(QUrl url, QObject* parent = nullptr);

    void Open();
    void Close() { m_socket.close(); }

    bool Subscribed() const { return m_subscribed; }
    bool Disconnected() const { return m_disconnected; }
    qint64 Messages() const { return m_messages; }
    qint64 Bytes() const { return m_bytes; }  // of message-data frames
    const std::vector<LogEntry>& LogLines() const { return m_log; }
    // Message-data frames with a subscription id it never made, or shorter than the header.
    int BadFrames() const { return m_badFrames; }
    int WarningStatuses() const { return m_warnings; }
    QString CloseReason() const { return m_socket.closeReason(); }

private:
    void OnText(const QString& text);
    void OnBinary(const QByteArray& frame);

    QUrl m_url;
    QWebSocket m_socket;
    std::map<std::uint32_t, std::string> m_topicBySubscription;
    std::uint32_t m_logSubscription = 0;
    bool m_subscribed = false;
    bool m_disconnected = false;
    qint64 m_messages = 0;
    qint64 m_bytes = 0;
    int m_badFrames = 0;
    int m_warnings = 0;
    std::vector<LogEntry> m_log;
};
