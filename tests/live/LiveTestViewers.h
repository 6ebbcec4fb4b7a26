#pragma once
// Viewers for the live server's tests, in the same process and on the same event loop: a
// WebSocket client that keeps everything it receives, and a raw TCP client for handshakes and
// frames that no WebSocket client would send, or for a viewer that stops reading.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <QWebSocket>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Runs the event loop until `done` holds or `boundMs` passed; whether it holds.
bool WaitFor(const std::function<bool()>& done, int boundMs = 20000);

// A channel's id by its topic; 0 when no channel has it.
std::uint32_t LiveChannelId(const std::string& topic);

// One message-data frame, taken apart.
struct ReceivedData {
    int opcode = -1;
    std::uint32_t subscriptionId = 0;
    std::uint64_t timeNs = 0;
    QByteArray payload;
};
bool ParseMessageData(const QByteArray& frame, ReceivedData& out);

class TestViewer : public QObject {
    Q_OBJECT
public:
    // `origin` empty: no Origin header is sent.
    TestViewer(quint16 port, const QString& origin = {},
               const QStringList& subprotocols = {QStringLiteral("foxglove.websocket.v1")});

    bool WaitConnected() {
        return WaitFor([this] { return connected || closed; }) && connected;
    }
    bool WaitClosed() {
        return WaitFor([this] { return closed; });
    }
    // Until at least `count` text messages arrived.
    bool WaitTexts(std::size_t count) {
        return WaitFor([this, count] { return texts.size() >= count || closed; }) &&
               texts.size() >= count;
    }
    bool WaitData(std::size_t count) {
        return WaitFor([this, count] { return data.size() >= count || closed; }) &&
               data.size() >= count;
    }
    void Subscribe(std::uint32_t subscriptionId, std::uint32_t channelId);

    QWebSocket socket;
    bool connected = false;
    bool closed = false;
    std::vector<QString> texts;
    std::vector<QByteArray> data;
    // Text and binary messages in the order they came: 't' or 'b', then its index.
    std::vector<std::pair<char, std::size_t>> order;
};

class RawViewer : public QObject {
    Q_OBJECT
public:
    explicit RawViewer(quint16 port);
    // An opening handshake with these extra header lines, each ending in \r\n.
    static QByteArray HandshakeRequest(const QByteArray& extraHeaders = {});
    // Sends an opening handshake, and `after` in the same write, and waits for the server's
    // answer up to the blank line; the answer's head.
    QByteArray Handshake(const QByteArray& extraHeaders = {}, const QByteArray& after = {});
    // A client frame, masked as the protocol requires of clients unless `masked` is false.
    static QByteArray FrameBytes(std::uint8_t opcode, const QByteArray& payload, bool fin = true,
                                 bool masked = true);
    void SendFrame(std::uint8_t opcode, const QByteArray& payload, bool fin = true);
    bool WaitDisconnected() {
        return WaitFor([this] { return socket.state() == QAbstractSocket::UnconnectedState; });
    }
    // Reads what arrived and takes the server's frames apart, continuations joined to the
    // message they continue (the last one may still grow).
    struct Message {
        int opcode = 0;  // 1 text, 2 binary, 8 close
        QByteArray payload;
    };
    const std::vector<Message>& ReadMessages();

    QTcpSocket socket;

private:
    QByteArray m_unparsed;
    std::vector<Message> m_messages;
    bool m_lastComplete = true;
};
