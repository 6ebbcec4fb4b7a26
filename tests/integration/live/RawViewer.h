#pragma once
// A live viewer whose every byte the test chooses: it speaks WebSocket over a plain TCP socket
// (the handshake with the live subprotocol, masked frames), so it can also misbehave: cut a
// frame it sends or one it receives, send garbage, reset the connection, or stop reading.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpSocket>

#include <cstdint>
#include <vector>

#include "tests/integration/live/ServerFrameReader.h"

class RawViewer : public QObject {
    Q_OBJECT
public:
    RawViewer(QString host, quint16 port, QObject* parent = nullptr);

    // Connects and sends the whole handshake; Upgraded() follows the server's 101 answer.
    void Open();
    // Connects and sends only the first half of the handshake.
    void OpenHalfway();

    // Client frames, masked as the protocol wants; `declaredBytes` larger than the payload
    // leaves the frame unfinished.
    void SendFrame(int opcode, const QByteArray& payload, std::uint64_t declaredBytes);
    void SendText(const QByteArray& text) {
        SendFrame(1, text, static_cast<std::uint64_t>(text.size()));
    }
    void SendRaw(const QByteArray& bytes);
    // Subscribes to every advertised channel, the subscription id being the channel id.
    void SubscribeToAll();
    // Reads nothing more: the kernel's buffers fill and the server's sending stalls.
    void StopReading();
    // Ends with a FIN (Close) or an RST (Reset), wherever the frames stand.
    void Close();
    void Reset();

    bool Connected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    bool Upgraded() const { return m_upgraded; }
    bool Disconnected() const { return m_disconnected; }
    bool Refused() const { return m_refused; }  // an HTTP answer other than 101
    const std::vector<std::uint32_t>& ChannelIds() const { return m_channelIds; }
    int StatusTexts() const { return m_statusTexts; }
    qint64 BinaryFrames() const { return m_binaryFrames; }
    // The bytes read end inside a frame.
    bool MidFrame() const { return m_frames.MidFrame(); }
    bool ServerClosed() const { return m_serverClosed; }  // a close frame arrived

signals:
    void upgraded();
    void advertised();
    void statusReceived();
    void dataArrived();
    void disconnected();

private:
    QByteArray Handshake() const;
    void OnReadyRead();
    void TakeHandshakeAnswer();
    void TakeFrames();
    void TakeText(const QByteArray& text);

    QString m_host;
    quint16 m_port;
    QTcpSocket m_socket;
    QByteArray m_answer;  // the HTTP answer until its end
    ServerFrameReader m_frames;
    std::vector<std::uint32_t> m_channelIds;
    bool m_upgraded = false;
    bool m_refused = false;
    bool m_disconnected = false;
    bool m_serverClosed = false;
    bool m_reading = true;
    int m_statusTexts = 0;
    qint64 m_binaryFrames = 0;
};
