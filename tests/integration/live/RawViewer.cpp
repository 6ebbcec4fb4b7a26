/*
 * Drives a WebSocket connection by hand over a TCP socket and reports progress by signals.
 * Incoming bytes gather in m_answer until the HTTP answer is complete, then go to the frame
 * reader, whose finished frames update the counters, flags and channel ids. Sending doesn't check
 * the handshake's state, so callers wait for upgraded() before sending frames, and for
 * advertised() before subscribing.
 */
#include "tests/integration/live/RawViewer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <sys/socket.h>

RawViewer::RawViewer(QString host, quint16 port, QObject* parent)
    : QObject(parent), m_host(std::move(host)), m_port(port) {
    connect(&m_socket, &QTcpSocket::readyRead, this, &RawViewer::OnReadyRead);
    connect(&m_socket, &QTcpSocket::disconnected, this, [this] {
        m_disconnected = true;
        emit disconnected();
    });
    connect(&m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        // An attempt that never connected fails without the socket's own disconnected signal, so
        // it is announced here. An error on a live connection is left to the handler above.
        if (m_socket.state() == QAbstractSocket::UnconnectedState && !m_disconnected) {
            m_disconnected = true;
            emit disconnected();
        }
    });
}

QByteArray RawViewer::Handshake() const {
    QByteArray key(16, '\0');
    for (auto& byte : key) {
        byte = static_cast<char>(QRandomGenerator::global()->bounded(256));
    }
    return "GET / HTTP/1.1\r\nHost: " + m_host.toUtf8() + ":" + QByteArray::number(m_port) +
           "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key.toBase64() +
           "\r\nSec-WebSocket-Version: 13\r\nSec-WebSocket-Protocol: foxglove.websocket.v1\r\n\r\n";
}

void RawViewer::Open() {
    m_socket.connectToHost(m_host, m_port);
    // The socket is still connecting here; Qt buffers the bytes and sends them once the connection
    // stands.
    m_socket.write(Handshake());
}

void RawViewer::OpenHalfway() {
    m_socket.connectToHost(m_host, m_port);
    const QByteArray handshake = Handshake();
    // The blank line that ends the request is in the half left out, so the server has an
    // incomplete request.
    m_socket.write(handshake.left(handshake.size() / 2));
}

// The header carries declaredBytes while only the payload is written: 300 declared with 10 given
// leaves the server waiting for 290 more.
void RawViewer::SendFrame(int opcode, const QByteArray& payload, std::uint64_t declaredBytes) {
    QByteArray frame;
    frame.append(static_cast<char>(0x80 | opcode));
    // The length takes the shortest form: up to 125 in the second byte itself, up to 65535 as
    // marker 126 and two bytes, else marker 127 and eight, high byte first. So 300 is sent as 126,
    // 1, 44. The 0x80 here is the mask bit, which client frames must set.
    if (declaredBytes < 126) {
        frame.append(static_cast<char>(0x80 | declaredBytes));
    } else if (declaredBytes <= 0xffff) {
        frame.append(static_cast<char>(0x80 | 126));
        frame.append(static_cast<char>(declaredBytes >> 8));
        frame.append(static_cast<char>(declaredBytes & 0xff));
    } else {
        frame.append(static_cast<char>(0x80 | 127));
        for (int shift = 56; shift >= 0; shift -= 8) {
            frame.append(static_cast<char>((declaredBytes >> shift) & 0xff));
        }
    }
    char mask[4];
    for (char& byte : mask) {
        byte = static_cast<char>(QRandomGenerator::global()->bounded(256));
    }
    frame.append(mask, 4);
    for (qsizetype i = 0; i < payload.size(); ++i) {
        frame.append(static_cast<char>(payload[i] ^ mask[i % 4]));
    }
    m_socket.write(frame);
}

void RawViewer::SendRaw(const QByteArray& bytes) {
    m_socket.write(bytes);
}

void RawViewer::SubscribeToAll() {
    // Holds only the channels advertised so far; before the first advertisement the list goes out
    // empty.
    QJsonArray subscriptions;
    for (const std::uint32_t id : m_channelIds) {
        subscriptions.append(
            QJsonObject{{"id", static_cast<qint64>(id)}, {"channelId", static_cast<qint64>(id)}});
    }
    const QJsonObject message{{"op", "subscribe"}, {"subscriptions", subscriptions}};
    SendText(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

void RawViewer::StopReading() {
    // The flag makes OnReadyRead leave arriving bytes in Qt's buffer; without it the buffer would
    // be drained and the kernel's would never fill.
    m_reading = false;
    // Qt stops taking bytes from the kernel once its own buffer holds this much.
    m_socket.setReadBufferSize(1);
}

void RawViewer::Close() {
    m_socket.disconnectFromHost();
}

void RawViewer::Reset() {
    const qintptr fd = m_socket.socketDescriptor();
    if (fd >= 0) {
        // A zero linger makes the close a reset instead of an orderly end.
        linger lingerOption{1, 0};
        // Must come before abort(), which closes the descriptor.
        setsockopt(static_cast<int>(fd), SOL_SOCKET, SO_LINGER, &lingerOption,
                   sizeof(lingerOption));
    }
    m_socket.abort();
    // abort() on a live connection already emits disconnected through the socket's handler; the
    // flag keeps it from being announced twice.
    if (!m_disconnected) {
        m_disconnected = true;
        emit disconnected();
    }
}

void RawViewer::OnReadyRead() {
    if (!m_reading) {
        return;
    }
    const QByteArray bytes = m_socket.readAll();
    if (!m_upgraded && !m_refused) {
        m_answer.append(bytes);
        TakeHandshakeAnswer();
        return;
    }
    m_frames.Append(bytes);
    TakeFrames();
}

void RawViewer::TakeHandshakeAnswer() {
    const qsizetype end = m_answer.indexOf("\r\n\r\n");
    // The answer may come in several reads; what is there stays in m_answer until the blank line
    // arrives.
    if (end < 0) {
        return;
    }
    if (!m_answer.startsWith("HTTP/1.1 101")) {
        m_refused = true;
        return;
    }
    m_upgraded = true;
    // The server's first frames may share a read with the answer, so whatever follows the four
    // bytes of the blank line belongs to the frame reader.
    m_frames.Append(m_answer.mid(end + 4));
    m_answer.clear();
    // Emitted before those frames are taken, so listeners hear of the upgrade before any
    // advertisement.
    emit upgraded();
    TakeFrames();
}

void RawViewer::TakeFrames() {
    ServerFrame frame;
    bool gotData = false;
    while (m_frames.Next(frame)) {
        if (frame.opcode == 1) {
            TakeText(frame.payload);
        } else if (frame.opcode == 2) {
            ++m_binaryFrames;
            gotData = true;
        } else if (frame.opcode == 8) {
            m_serverClosed = true;
        }
    }
    // Emitted at most once per batch, and also for a frame that has only begun, so a test can act
    // while one is in transit.
    if (gotData || m_frames.MidFrame()) {
        emit dataArrived();
    }
}

void RawViewer::TakeText(const QByteArray& text) {
    // Text that isn't a JSON object gives an empty one, whose op matches nothing and is ignored.
    const QJsonObject message = QJsonDocument::fromJson(text).object();
    const QString op = message.value("op").toString();
    if (op == "advertise") {
        for (const auto& channel : message.value("channels").toArray()) {
            m_channelIds.push_back(
                static_cast<std::uint32_t>(channel.toObject().value("id").toInteger()));
        }
        emit advertised();
    } else if (op == "status") {
        ++m_statusTexts;
        emit statusReceived();
    }
}
