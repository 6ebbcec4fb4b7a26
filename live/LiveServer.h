#pragma once
// The live view's WebSocket server: viewers connect with the Foxglove WebSocket protocol and
// are served the session's channels from a LiveViewers. It takes the connections itself and
// puts a LiveClientGuard before the WebSocket layer on each: a page whose origin may not watch
// is told why, and a viewer whose frames are not masked is closed. Everything runs on the owner's
// thread and nothing here ever waits on a socket: a viewer that reads slowly only fills its own
// queue, which drops its oldest pictures past the bound; one that stopped reading is closed once
// what may not be dropped passes twice the bound.

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "live/LiveViewers.h"

class LiveClientGuard;
class QTcpServer;
class QWebSocket;
class QWebSocketCorsAuthenticator;
class QWebSocketServer;

struct LiveServerSettings {
    QHostAddress address = QHostAddress::LocalHost;
    quint16 port = 8765;                    // 0: any free port
    std::vector<std::string> extraOrigins;  // beside Foxglove's; "*" allows any origin
    std::size_t viewerQueueBytes = kDefaultViewerQueueBytes;
};

// Bytes handed to one viewer's socket and not yet written out, past which nothing more is
// taken from its queue: the rest waits where the oldest pictures can still be dropped.
constexpr qint64 kLiveSendWindowBytes = 64 * 1024;
// A viewer that does not answer the closing handshake within this time is cut off.
constexpr int kLiveCloseGraceMs = 5000;
// How often viewers are told about the pictures they lost.
constexpr int kLiveDropReportIntervalMs = 1000;
// The close reason for a viewer that sent a frame that is not masked (close code 1002).
inline constexpr const char* kUnmaskedFrameReason = "client frames must be masked";
// Unsent bytes past which a socket is cut off. What this server sends stays within the window
// and one message; only the socket layer's own answers to a viewer's pings, which it writes
// unasked, can pile up past it, when a viewer pings without reading.
constexpr qint64 kLiveMostUnsentBytes = 16 * 1024 * 1024;
constexpr int kLiveUnsentCheckIntervalMs = 100;

class LiveServer : public QObject {
    Q_OBJECT
public:
    explicit LiveServer(std::string serverName, std::string sessionId = {},
                        QObject* parent = nullptr);
    ~LiveServer() override;

    // False when it cannot listen: ErrorText() says why.
    [[nodiscard]] bool Listen(const LiveServerSettings& settings);
    // Every viewer is closed (1001, going away) and the server stops listening.
    void Close();
    bool IsListening() const;
    quint16 Port() const;         // the real port, also when 0 was asked for
    QString AddressText() const;  // "127.0.0.1:8765"; empty when not listening
    QString ErrorText() const { return m_errorText; }
    std::size_t ViewerCount() const { return m_viewers.Count(); }

    // The caller publishes through it (Wanted first, encode once, Publish), then calls
    // SendQueued. It lives as long as the server, across Close and Listen.
    LiveViewers& Viewers() { return m_viewers; }
    // Each viewer's socket takes what it can now; the rest follows as the socket writes.
    void SendQueued();
    // SendQueued once the event loop turns again: what a tick published goes out in one pass.
    void SendSoon();

signals:
    void ViewerCountChanged(int count);
    // A handshake was refused for its Origin (the page's, as the browser sent it), so the user
    // can see what to pass to --live-origin if that page is wanted.
    void OriginRefused(const QString& origin);

private:
    void AcceptConnections();
    void AcceptPending();
    // The guard of the connection the WebSocket layer made this socket from.
    LiveClientGuard* GuardOf(const QWebSocket* socket) const;
    void CheckOrigin(QWebSocketCorsAuthenticator* authenticator);
    void Adopt(QWebSocket* socket);
    void HandleText(QWebSocket* socket, const QString& text);
    // The viewer ends at once; its socket closes with the handshake, or is cut off.
    void CloseViewer(QWebSocket* socket, int closeCode, const QString& reason);
    void CloseSocket(QWebSocket* socket, int closeCode, const QString& reason);
    void Forget(QWebSocket* socket);
    void Send(QWebSocket* socket);
    void ReportDrops();
    void CutOverfullSockets();

    std::string m_serverName;
    std::string m_sessionId;
    QWebSocketServer* m_server;  // a child, as are the viewers' sockets
    QTcpServer* m_listener;      // a child; its connections' sockets are its children
    LiveViewers m_viewers;
    std::vector<std::string> m_extraOrigins;
    // Every socket not yet deleted, with its viewer; 0 once it is closing.
    std::map<QWebSocket*, ViewerId> m_sockets;
    bool m_sendPending = false;
    QTimer m_dropReport;
    QTimer m_unsentCheck;
    QString m_errorText;
};
