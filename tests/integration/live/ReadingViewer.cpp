/*
 * Answers each channel advertisement with a subscription to all its channels, then checks and
 * counts the binary frames that come back. OnText fills the map from subscription id to topic, and
 * OnBinary accepts only ids found there. Payloads of the log topic are also kept, in order of
 * arrival, with their times. Everything runs from socket signals, so the owning thread needs a
 * running event loop.
 */
#include "tests/integration/live/ReadingViewer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QWebSocketHandshakeOptions>

namespace {

// 1 + 4 + 8 bytes, so the id starts at 1, the time at 5 and the payload at 13.
constexpr qsizetype kHeaderBytes = 13;  // opcode, subscription id, receive time

// Starts from the last, highest byte: 2c 01 00 00 gives 0x12c, or 300. The caller makes sure that
// at + count lies within the bytes.
std::uint64_t LittleEndian(const QByteArray& bytes, qsizetype at, int count) {
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i) {
        // Without the unsigned cast a byte of 0x80 or more could be sign-extended and overwrite
        // the higher bits.
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    }
    return value;
}

}  // namespace

ReadingViewer::ReadingViewer(QUrl url, QObject* parent) : QObject(parent), m_url(std::move(url)) {
    connect(&m_socket, &QWebSocket::textMessageReceived, this, &ReadingViewer::OnText);
    connect(&m_socket, &QWebSocket::binaryMessageReceived, this, &ReadingViewer::OnBinary);
    connect(&m_socket, &QWebSocket::disconnected, this, [this] { m_disconnected = true; });
}

void ReadingViewer::Open() {
    QWebSocketHandshakeOptions options;
    options.setSubprotocols({QStringLiteral("foxglove.websocket.v1")});
    m_socket.open(QNetworkRequest(m_url), options);
}

void ReadingViewer::OnText(const QString& text) {
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString op = message.value("op").toString();
    if (op == "status") {
        // A missing level reads as 0 and isn't counted.
        m_warnings += message.value("level").toInt() >= 1 ? 1 : 0;
        return;
    }
    if (op != "advertise") {
        return;
    }
    QJsonArray subscriptions;
    for (const auto& value : message.value("channels").toArray()) {
        const QJsonObject channel = value.toObject();
        const auto id = static_cast<std::uint32_t>(channel.value("id").toInteger());
        const std::string topic = channel.value("topic").toString().toStdString();
        // Subscription ids equal channel ids, so this key is also what the binary frames carry.
        m_topicBySubscription[id] = topic;
        if (topic == "/events/log") {
            m_logSubscription = id;
        }
        subscriptions.append(
            QJsonObject{{"id", static_cast<qint64>(id)}, {"channelId", static_cast<qint64>(id)}});
    }
    const QJsonObject subscribe{{"op", "subscribe"}, {"subscriptions", subscriptions}};
    m_socket.sendTextMessage(
        QString::fromUtf8(QJsonDocument(subscribe).toJson(QJsonDocument::Compact)));
    // Set once the request is handed to the socket; no answer from the server is awaited.
    m_subscribed = true;
}

void ReadingViewer::OnBinary(const QByteArray& frame) {
    // The size is tested first, so an empty frame is never indexed; a frame of exactly 13 bytes
    // passes with an empty payload.
    if (frame.size() < kHeaderBytes || static_cast<std::uint8_t>(frame[0]) != 1) {
        ++m_badFrames;
        return;
    }
    const auto subscription = static_cast<std::uint32_t>(LittleEndian(frame, 1, 4));
    if (m_topicBySubscription.count(subscription) == 0) {
        ++m_badFrames;
        return;
    }
    ++m_messages;
    // Counts the whole frame, header included.
    m_bytes += frame.size();
    if (subscription == m_logSubscription) {
        m_log.push_back({LittleEndian(frame, 5, 8),
                         std::string(frame.constData() + kHeaderBytes,
                                     static_cast<std::size_t>(frame.size() - kHeaderBytes))});
    }
}
