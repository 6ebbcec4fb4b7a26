/*
 * Accepts viewers' connections, turns them into WebSocket sockets and moves messages from the
 * viewers' queues to those sockets. A connection goes from the listener through a guard to the
 * WebSocket layer, and comes back through AcceptPending to Adopt, which gives it a viewer id.
 * Sending is driven from two sides: callers ask for a pass with SendQueued or SendSoon, and
 * bytesWritten resumes a socket that had reached its window. m_sockets ties the parts together: an
 * id of 0 marks a socket without a live viewer, which Send, HandleText and CloseViewer ignore
 * until Forget removes it.
 */
#include "live/LiveServer.h"

#include <QByteArray>
#include <QMetaObject>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketCorsAuthenticator>
#include <QWebSocketProtocol>
#include <QWebSocketServer>

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "live/ClientMessage.h"
#include "live/LiveClientGuard.h"
#include "live/LiveOrigins.h"
#include "live/ServerMessages.h"

namespace {

// Copies the message into bytes of its own, so they stay valid after the queue entry is popped.
QByteArray MessageBytes(const OutgoingMessage& message) {
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(message.Bytes()));
    if (message.binary) {
        bytes.append(reinterpret_cast<const char*>(message.header.data()),
                     static_cast<qsizetype>(message.header.size()));
    }
    bytes.append(message.payload->data(), static_cast<qsizetype>(message.payload->size()));
    return bytes;
}

}  // namespace

// The later initialisers read the members, because the parameters have been moved from. This
// relies on the declaration order in the class: the two strings first, then the servers, then
// m_viewers.
LiveServer::LiveServer(std::string serverName, std::string sessionId, QObject* parent)
    : QObject(parent),
      m_serverName(std::move(serverName)),
      m_sessionId(std::move(sessionId)),
      m_server(new QWebSocketServer(QString::fromStdString(m_serverName),
                                    QWebSocketServer::NonSecureMode, this)),
      m_listener(new QTcpServer(this)),
      m_viewers(m_serverName, m_sessionId, SessionLiveChannels()) {
    m_server->setSupportedSubprotocols({QString::fromLatin1(kLiveSubprotocol)});
    m_dropReport.setInterval(kLiveDropReportIntervalMs);
    m_unsentCheck.setInterval(kLiveUnsentCheckIntervalMs);

    connect(m_listener, &QTcpServer::newConnection, this, &LiveServer::AcceptConnections);
    connect(m_server, &QWebSocketServer::newConnection, this, &LiveServer::AcceptPending);
    // The guards refuse such pages first; the layer's own check stays behind them. Called while
    // the handshake waits for the answer, so it must run at once.
    connect(m_server, &QWebSocketServer::originAuthenticationRequired, this,
            &LiveServer::CheckOrigin, Qt::DirectConnection);
    connect(&m_dropReport, &QTimer::timeout, this, &LiveServer::ReportDrops);
    connect(&m_unsentCheck, &QTimer::timeout, this, &LiveServer::CutOverfullSockets);
}

LiveServer::~LiveServer() {
    // The sockets outlive this object's members by a moment (they are children, deleted by the
    // base class): nothing they signal may reach those members.
    m_server->disconnect(this);
    m_listener->disconnect(this);
    // A guard is a child of its connection, and the connection is a child of the listener;
    // findChildren searches all levels, so it reaches them from here.
    for (LiveClientGuard* guard : m_listener->findChildren<LiveClientGuard*>()) {
        guard->disconnect(this);
    }
    for (const auto& entry : m_sockets) {
        entry.first->disconnect(this);
    }
}

bool LiveServer::Listen(const LiveServerSettings& settings) {
    // Listening again starts afresh: the viewers of the earlier run are closed, and the listener
    // is free to take a new address.
    Close();
    m_viewers.SetViewerQueueBytes(settings.viewerQueueBytes);
    m_extraOrigins = settings.extraOrigins;
    m_errorText.clear();
    // The timers start after this succeeds, so a failed call leaves them stopped as Close left
    // them.
    if (!m_listener->listen(settings.address, settings.port)) {
        m_errorText = QStringLiteral("cannot listen at %1:%2: %3")
                          .arg(settings.address.toString())
                          .arg(settings.port)
                          .arg(m_listener->errorString());
        return false;
    }
    m_dropReport.start();
    m_unsentCheck.start();
    return true;
}

void LiveServer::Close() {
    m_dropReport.stop();
    m_unsentCheck.stop();
    // This ends the accepting of new connections but leaves the accepted ones open, so the viewers
    // are closed one by one below.
    m_listener->close();
    // Closing a socket may lead to Forget, which erases from m_sockets, so the loop that closes
    // runs over a copy.
    std::vector<QWebSocket*> open;
    for (const auto& [socket, id] : m_sockets) {
        if (id != 0) {
            open.push_back(socket);
        }
    }
    for (QWebSocket* socket : open) {
        CloseViewer(socket, QWebSocketProtocol::CloseCodeGoingAway,
                    QStringLiteral("Korvalis stopped sharing the session"));
    }
}

bool LiveServer::IsListening() const {
    return m_listener->isListening();
}

quint16 LiveServer::Port() const {
    return m_listener->serverPort();
}

QString LiveServer::AddressText() const {
    if (!m_listener->isListening()) {
        return {};
    }
    const QHostAddress address = m_listener->serverAddress();
    // An IPv6 address contains colons itself; the brackets keep the port distinguishable.
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QStringLiteral("[%1]").arg(address.toString())
                             : address.toString();
    return QStringLiteral("%1:%2").arg(host).arg(m_listener->serverPort());
}

void LiveServer::AcceptConnections() {
    // More than one connection may be waiting when the signal is handled, so the queue is emptied.
    while (m_listener->hasPendingConnections()) {
        QTcpSocket* connection = m_listener->nextPendingConnection();
        // Before the WebSocket layer, so that the guard sees each byte before the layer does.
        auto* guard = new LiveClientGuard(connection, m_extraOrigins);
        connect(guard, &LiveClientGuard::OriginRefused, this, &LiveServer::OriginRefused);
        m_server->handleConnection(connection);
    }
}

// Finds the guard by comparing peer address and port, since the WebSocket socket does not expose
// the TCP socket it was made from. Returns null when no guard matches, and the caller must handle
// that.
LiveClientGuard* LiveServer::GuardOf(const QWebSocket* socket) const {
    // A connection is known by its peer's address and port while it lasts.
    for (LiveClientGuard* guard : m_listener->findChildren<LiveClientGuard*>()) {
        const QTcpSocket* connection = guard->Socket();
        if (connection->peerPort() == socket->peerPort() &&
            connection->peerAddress() == socket->peerAddress()) {
            return guard;
        }
    }
    return nullptr;
}

void LiveServer::CheckOrigin(QWebSocketCorsAuthenticator* authenticator) {
    const bool allowed = OriginAllowed(authenticator->origin().toStdString(), m_extraOrigins);
    authenticator->setAllowed(allowed);
    if (!allowed) {
        emit OriginRefused(authenticator->origin());
    }
}

void LiveServer::AcceptPending() {
    while (m_server->hasPendingConnections()) {
        Adopt(m_server->nextPendingConnection());
    }
}

void LiveServer::Adopt(QWebSocket* socket) {
    // The server hands its sockets over without a parent.
    socket->setParent(this);
    // Before the event loop reads a frame from it.
    socket->setMaxAllowedIncomingFrameSize(kMaxClientTextBytes);
    socket->setMaxAllowedIncomingMessageSize(kMaxClientTextBytes);
    // The entry exists before disconnected is connected, so Forget can find it. It stays 0 until a
    // viewer is added, so a close before then changes no viewer count.
    m_sockets[socket] = 0;
    connect(socket, &QWebSocket::disconnected, this, [this, socket] { Forget(socket); });
    LiveClientGuard* guard = GuardOf(socket);
    if (guard == nullptr) {
        // Unguarded frames are not taken.
        CloseSocket(socket, QWebSocketProtocol::CloseCodeProtocolError,
                    QString::fromLatin1(kUnmaskedFrameReason));
        return;
    }
    // The WebSocket socket is the context, so a queued call is dropped if that socket is deleted
    // first. The TCP socket has its own lifetime, hence the QPointer. ProtocolError is connected
    // before Upgraded is called, so that a report made during that call is not missed.
    connect(
        guard, &LiveClientGuard::ProtocolError, socket,
        [this, socket, connection = QPointer<QTcpSocket>(guard->Socket())] {
            CloseViewer(socket, QWebSocketProtocol::CloseCodeProtocolError,
                        QString::fromLatin1(kUnmaskedFrameReason));
            // Its answer is not waited for: nothing it sends is read any more.
            if (connection != nullptr) {
                connection->disconnectFromHost();
            }
        },
        Qt::QueuedConnection);
    guard->Upgraded();
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, socket](const QString& text) { HandleText(socket, text); });
    // Viewers may only subscribe: the protocol's binary client messages publish or call
    // services, which this server does not offer.
    connect(socket, &QWebSocket::binaryMessageReceived, this, [this, socket] {
        CloseViewer(socket, QWebSocketProtocol::CloseCodeDatatypeNotSupported,
                    QStringLiteral("Korvalis takes no binary messages from viewers"));
    });
    // This keeps a long queue moving: as written bytes leave the socket, Send fills the window
    // again without a new publish.
    connect(socket, &QWebSocket::bytesWritten, this, [this, socket] { Send(socket); });

    const ViewerId id = m_viewers.Add();
    // Id 0 means that no viewer was added. CloseSocket is called directly, because CloseViewer
    // returns early for an entry that is still 0.
    if (id == 0) {
        CloseSocket(socket, QWebSocketProtocol::CloseCodePolicyViolated,
                    QString::fromLatin1(kTooManyViewersReason));
        return;
    }
    m_sockets[socket] = id;
    emit ViewerCountChanged(static_cast<int>(m_viewers.Count()));
    Send(socket);
}

void LiveServer::HandleText(QWebSocket* socket, const QString& text) {
    const auto found = m_sockets.find(socket);
    // Text can still arrive while the closing handshake runs; with the viewer already removed, it
    // is ignored.
    if (found == m_sockets.end() || found->second == 0) {
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    // The view points into utf8, which must therefore outlive the call that reads it.
    const std::string_view view(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    if (m_viewers.HandleClientText(found->second, view) == LiveViewers::Outcome::Close) {
        CloseViewer(socket, QWebSocketProtocol::CloseCodePolicyViolated,
                    QStringLiteral("too many bad messages, or one too long"));
        return;
    }
    Send(socket);
}

// Does nothing for a socket that is unknown or already closing, so several causes may ask for the
// same close and the first one's code and reason are used.
void LiveServer::CloseViewer(QWebSocket* socket, int closeCode, const QString& reason) {
    const auto found = m_sockets.find(socket);
    if (found == m_sockets.end() || found->second == 0) {
        return;
    }
    m_viewers.Remove(found->second);
    // Cleared before the socket is closed: if disconnected fires during the close, Forget sees 0
    // and does not remove the viewer or announce the count a second time.
    found->second = 0;
    emit ViewerCountChanged(static_cast<int>(m_viewers.Count()));
    CloseSocket(socket, closeCode, reason);
}

void LiveServer::CloseSocket(QWebSocket* socket, int closeCode, const QString& reason) {
    // A viewer that stopped reading never sees the close frame behind its unsent data.
    QTimer::singleShot(kLiveCloseGraceMs, socket, [socket] { socket->abort(); });
    socket->close(static_cast<QWebSocketProtocol::CloseCode>(closeCode), reason);
}

// Last step for a socket, whether the viewer left or the server closed it. With a nonzero id the
// viewer left by itself and must still be removed here; with 0 that was done earlier, or there was
// none.
void LiveServer::Forget(QWebSocket* socket) {
    const auto found = m_sockets.find(socket);
    if (found == m_sockets.end()) {
        return;
    }
    const ViewerId id = found->second;
    m_sockets.erase(found);
    socket->disconnect(this);
    // This runs inside the socket's own signal, so deletion has to wait for the event loop. It
    // also keeps pointers copied by a running loop valid until that loop ends.
    socket->deleteLater();
    if (id != 0) {
        m_viewers.Remove(id);
        emit ViewerCountChanged(static_cast<int>(m_viewers.Count()));
    }
}

void LiveServer::SendQueued() {
    // A socket that fails while written to is forgotten at once, so not over m_sockets itself.
    std::vector<QWebSocket*> open;
    for (const auto& [socket, id] : m_sockets) {
        if (id != 0) {
            open.push_back(socket);
        }
    }
    for (QWebSocket* socket : open) {
        Send(socket);
    }
    // Checked after sending, so a viewer is judged by what its socket could not take, not by what
    // was just published.
    const std::vector<ViewerId> overflowing = m_viewers.OverflowingViewers();
    if (overflowing.empty()) {
        return;
    }
    std::vector<QWebSocket*> stopped;
    for (const auto& [socket, id] : m_sockets) {
        if (std::find(overflowing.begin(), overflowing.end(), id) != overflowing.end()) {
            stopped.push_back(socket);
        }
    }
    for (QWebSocket* socket : stopped) {
        CloseViewer(socket, QWebSocketProtocol::CloseCodePolicyViolated,
                    QString::fromLatin1(kStoppedReadingReason));
    }
}

// Several calls before the event loop turns lead to one pass: three publishes in a tick, each
// followed by this call, queue a single SendQueued.
void LiveServer::SendSoon() {
    if (m_sendPending) {
        return;
    }
    m_sendPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before sending, so a call made during the pass queues another one instead of
            // being lost.
            m_sendPending = false;
            SendQueued();
        },
        Qt::QueuedConnection);
}

// The window is tested before a message, not against its size: with 65535 bytes unsent a 1 MiB
// picture is still handed over, and then nothing more until the unsent bytes fall below 65536. A
// message is therefore sent whole, however large it is.
void LiveServer::Send(QWebSocket* socket) {
    const auto found = m_sockets.find(socket);
    if (found == m_sockets.end() || found->second == 0) {
        return;
    }
    const ViewerId id = found->second;
    // The viewer is looked up anew each time: a socket that fails while writing is forgotten.
    for (LiveViewer* viewer = m_viewers.Find(id); viewer != nullptr && viewer->HasOutgoing() &&
                                                  socket->bytesToWrite() < kLiveSendWindowBytes;
         viewer = m_viewers.Find(id)) {
        const bool binary = viewer->Front().binary;
        const QByteArray bytes = MessageBytes(viewer->Front());
        // Popped before the write, because a failing write can remove the viewer and its queue.
        // From here on the code uses the copied bytes and the saved flag, not the viewer.
        viewer->PopFront();
        if (binary) {
            socket->sendBinaryMessage(bytes);
        } else {
            socket->sendTextMessage(QString::fromUtf8(bytes));
        }
    }
}

void LiveServer::ReportDrops() {
    m_viewers.ReportDroppedPictures();
    SendQueued();
}

// Looks at closing sockets too, whatever their id, since their unsent bytes still take memory. The
// bytes counted here have left the viewer's queue, so the queue's own bound does not cover them.
void LiveServer::CutOverfullSockets() {
    std::vector<QWebSocket*> overfull;
    for (const auto& entry : m_sockets) {
        if (entry.first->bytesToWrite() > kLiveMostUnsentBytes) {
            overfull.push_back(entry.first);
        }
    }
    // Nothing more would get through to it, a close frame neither.
    for (QWebSocket* socket : overfull) {
        socket->abort();
    }
}
