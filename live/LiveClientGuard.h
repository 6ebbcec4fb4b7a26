#pragma once
// Stands at a viewer's socket before the WebSocket layer, which reads the same socket, and sees
// every byte first. A page whose origin may not watch gets a 403 whose body says what lets it
// in (the layer's own refusal has none). A frame that is not masked is found before the layer
// takes it; the guard keeps it from the layer and says so, and the server closes the viewer.
//
// Between two reads the socket holds nothing: what the layer leaves unread is kept here and put
// back in front of the next bytes, so each byte is looked at once, whenever the layer reads.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstddef>
#include <string>
#include <vector>

#include "live/ClientFrameScanner.h"

class QTcpSocket;

class LiveClientGuard : public QObject {
    Q_OBJECT
public:
    // A child of the socket; call before the WebSocket layer connects to the socket.
    LiveClientGuard(QTcpSocket* socket, std::vector<std::string> extraOrigins);

    // The WebSocket layer has read the handshake and now reads frames: call once its reading
    // is connected to the socket.
    void Upgraded();
    [[nodiscard]] QTcpSocket* Socket() const { return m_socket; }

signals:
    void OriginRefused(const QString& origin);
    // A frame that is not masked, once the layer has upgraded; nothing more reaches the layer.
    // Connect it queued: the viewer is closed outside the socket's own signal.
    void ProtocolError();

private:
    enum class Stage {
        Head,       // until the handshake's head is whole
        Upgrading,  // the layer has the head, the bytes after it wait here
        Frames,     // the layer reads frames
        Done,       // refused, or broken
    };

    void BeforeLayerReads();
    void AfterLayerRead();
    void TakeHead();
    void TakeWhileUpgrading();
    void TakeFrames();
    void DropAllButTheHead();
    // Bytes the guard has not seen, or holds, go back in front of what the socket buffers.
    void PutBack(const QByteArray& bytes);
    void Scan(const QByteArray& bytes);

    QTcpSocket* m_socket;
    std::vector<std::string> m_extraOrigins;
    Stage m_stage = Stage::Head;
    std::size_t m_headLength = 0;
    QByteArray m_held;  // looked at, not yet read by the layer
    ClientFrameScanner m_scanner;
    bool m_upgraded = false;
    bool m_broken = false;  // sent a frame that is not masked
};
