/*
 * Gives the tests their own ends of the server's connection, on the same thread and event loop as
 * the server. Waiting goes through WaitFor, which keeps that loop turning so that the server can
 * answer meanwhile. TestViewer leaves the protocol to QWebSocket and stores arriving messages from
 * signal handlers; ParseMessageData splits a stored binary one into its fields. RawViewer builds
 * and parses the bytes itself: Handshake must come first, since it takes the HTTP answer off the
 * socket and leaves what follows for ReadMessages to read as frames.
 */
#include "LiveTestViewers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QUrl>
#include <QWebSocketHandshakeOptions>

#include "live/ServerMessages.h"

// The condition is checked before the clock, so one that already holds succeeds without running
// the loop, and one that comes true in the last turn counts even if the bound has passed.
bool WaitFor(const std::function<bool()>& done, int boundMs) {
    QElapsedTimer elapsed;
    elapsed.start();
    // Wakes the loop now and then, so the bound holds while nothing happens.
    QTimer wake;
    wake.start(10);
    while (!done()) {
        if (elapsed.elapsed() > boundMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

std::uint32_t LiveChannelId(const std::string& topic) {
    for (const LiveChannel& channel : SessionLiveChannels()) {
        if (channel.topic == topic) {
            return channel.id;
        }
    }
    return 0;
}

// The opcode is byte 0, the subscription id bytes 1 to 4 and the time bytes 5 to 12, both lowest
// byte first. A frame shorter than the header gives false and leaves out untouched; the opcode is
// passed on unchecked.
bool ParseMessageData(const QByteArray& frame, ReceivedData& out) {
    if (frame.size() < static_cast<qsizetype>(kMessageDataHeaderBytes)) {
        return false;
    }
    // Goes through uint8_t because a signed char such as 0x80 would widen with its upper bits set,
    // and to 64 bits so that the shift by 56 for the last time byte is defined.
    const auto byte = [&frame](int i) {
        return static_cast<std::uint64_t>(static_cast<std::uint8_t>(frame[i]));
    };
    out.opcode = static_cast<int>(byte(0));
    out.subscriptionId = 0;
    for (int i = 0; i < 4; ++i) {
        out.subscriptionId |= static_cast<std::uint32_t>(byte(1 + i) << (8 * i));
    }
    out.timeNs = 0;
    for (int i = 0; i < 8; ++i) {
        out.timeNs |= byte(5 + i) << (8 * i);
    }
    out.payload = frame.mid(static_cast<qsizetype>(kMessageDataHeaderBytes));
    return true;
}

TestViewer::TestViewer(quint16 port, const QString& origin, const QStringList& subprotocols)
    : socket(origin) {
    connect(&socket, &QWebSocket::connected, this, [this] { connected = true; });
    connect(&socket, &QWebSocket::disconnected, this, [this] { closed = true; });
    connect(&socket, &QWebSocket::textMessageReceived, this, [this](const QString& text) {
        order.emplace_back('t', texts.size());
        texts.push_back(text);
    });
    connect(&socket, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray& bytes) {
        order.emplace_back('b', data.size());
        data.push_back(bytes);
    });
    QWebSocketHandshakeOptions options;
    options.setSubprotocols(subprotocols);
    // Opened only after the handlers are connected, so that they see each signal of this
    // connection.
    socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)), options);
}

void TestViewer::Subscribe(std::uint32_t subscriptionId, std::uint32_t channelId) {
    socket.sendTextMessage(
        QStringLiteral(R"({"op":"subscribe","subscriptions":[{"id":%1,"channelId":%2}]})")
            .arg(subscriptionId)
            .arg(channelId));
}

RawViewer::RawViewer(quint16 port) {
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
}

QByteArray RawViewer::HandshakeRequest(const QByteArray& extraHeaders) {
    return "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
           "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
           "Sec-WebSocket-Version: 13\r\n" +
           extraHeaders + "\r\n";
}

QByteArray RawViewer::Handshake(const QByteArray& extraHeaders, const QByteArray& after) {
    if (!WaitFor([this] { return socket.state() == QAbstractSocket::ConnectedState; })) {
        return {};
    }
    socket.write(HandshakeRequest(extraHeaders) + after);
    QByteArray head;
    WaitFor([this, &head] {
        // One byte at a time, to stop exactly behind the blank line: frames that follow the head
        // stay in the socket for ReadMessages. A connection closed early also ends the wait, with
        // the head incomplete.
        while (socket.bytesAvailable() > 0 && !head.endsWith("\r\n\r\n")) {
            head.append(socket.read(1));
        }
        return head.endsWith("\r\n\r\n") || socket.state() == QAbstractSocket::UnconnectedState;
    });
    return head;
}

QByteArray RawViewer::FrameBytes(std::uint8_t opcode, const QByteArray& payload, bool fin,
                                 bool masked) {
    QByteArray frame;
    frame.append(static_cast<char>((fin ? 0x80 : 0x00) | (opcode & 0x0f)));
    const char maskBit = masked ? static_cast<char>(0x80) : static_cast<char>(0x00);
    const auto size = static_cast<std::uint64_t>(payload.size());
    // Lengths up to 125 fit the second byte; 126 there announces two length bytes and 127 eight,
    // highest first. A masked payload of 300 bytes starts its length with 0xFE, then 0x01, 0x2C.
    if (size < 126) {
        frame.append(static_cast<char>(maskBit | static_cast<char>(size)));
    } else if (size < 65536) {
        frame.append(static_cast<char>(maskBit | 126));
        frame.append(static_cast<char>(size >> 8));
        frame.append(static_cast<char>(size & 0xff));
    } else {
        frame.append(static_cast<char>(maskBit | 127));
        for (int shift = 56; shift >= 0; shift -= 8) {
            frame.append(static_cast<char>((size >> shift) & 0xff));
        }
    }
    if (!masked) {
        return frame + payload;
    }
    const char mask[4] = {0x12, 0x34, 0x56, 0x78};
    frame.append(mask, 4);
    for (qsizetype i = 0; i < payload.size(); ++i) {
        frame.append(static_cast<char>(payload[i] ^ mask[i % 4]));
    }
    return frame;
}

void RawViewer::SendFrame(std::uint8_t opcode, const QByteArray& payload, bool fin) {
    socket.write(FrameBytes(opcode, payload, fin));
}

// May be called repeatedly: an incomplete frame stays in m_unparsed and is parsed again from its
// first byte next time, and m_messages keeps what earlier calls found, so the result grows.
const std::vector<RawViewer::Message>& RawViewer::ReadMessages() {
    m_unparsed.append(socket.readAll());
    for (;;) {
        if (m_unparsed.size() < 2) {
            break;
        }
        const auto byte = [this](qsizetype i) {
            return static_cast<std::uint64_t>(static_cast<std::uint8_t>(m_unparsed[i]));
        };
        const bool fin = (byte(0) & 0x80) != 0;
        const int opcode = static_cast<int>(byte(0) & 0x0f);
        std::uint64_t size = byte(1) & 0x7f;
        qsizetype at = 2;
        if (size == 126 || size == 127) {
            const qsizetype lengthBytes = size == 126 ? 2 : 8;
            if (m_unparsed.size() < at + lengthBytes) {
                break;
            }
            size = 0;
            for (qsizetype i = 0; i < lengthBytes; ++i) {
                size = (size << 8) | byte(at + i);
            }
            at += lengthBytes;
        }
        if (static_cast<std::uint64_t>(m_unparsed.size() - at) < size) {
            break;
        }
        const QByteArray payload = m_unparsed.mid(at, static_cast<qsizetype>(size));
        m_unparsed.remove(0, at + static_cast<qsizetype>(size));
        // Joined only when the frame before lacked the fin bit: a text frame "ab" without fin and
        // a continuation "cd" become one message "abcd" with opcode 1.
        if (opcode == 0 && !m_lastComplete && !m_messages.empty()) {
            m_messages.back().payload.append(payload);
        } else {
            m_messages.push_back({opcode, payload});
        }
        m_lastComplete = fin;
    }
    return m_messages;
}
