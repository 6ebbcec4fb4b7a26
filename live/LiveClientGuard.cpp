#include "live/LiveClientGuard.h"

#include <QMetaObject>
#include <QTcpSocket>

#include <algorithm>
#include <string_view>
#include <utility>

#include "live/HandshakeHead.h"
#include "live/LiveOrigins.h"

namespace {

std::string_view View(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

}  // namespace

LiveClientGuard::LiveClientGuard(QTcpSocket* socket, std::vector<std::string> extraOrigins)
    : QObject(socket), m_socket(socket), m_extraOrigins(std::move(extraOrigins)) {
    connect(m_socket, &QTcpSocket::readyRead, this, &LiveClientGuard::BeforeLayerReads);
}

void LiveClientGuard::Upgraded() {
    m_upgraded = true;
    if (m_stage == Stage::Head) {
        // The layer found a head this guard did not: what follows cannot be followed.
        m_stage = Stage::Done;
        m_broken = true;
    }
    if (m_broken) {
        emit ProtocolError();
        return;
    }
    if (m_stage != Stage::Upgrading) {
        return;
    }
    m_stage = Stage::Frames;
    // After the layer's own reading, which it connected while upgrading.
    connect(m_socket, &QTcpSocket::readyRead, this, &LiveClientGuard::AfterLayerRead);
    if (!m_held.isEmpty()) {
        // Frames that came with the head: the layer reads them once the socket signals again.
        QMetaObject::invokeMethod(
            m_socket, [socket = m_socket] { emit socket->readyRead(); }, Qt::QueuedConnection);
    }
}

void LiveClientGuard::BeforeLayerReads() {
    switch (m_stage) {
        case Stage::Head:
            TakeHead();
            break;
        case Stage::Upgrading:
            TakeWhileUpgrading();
            break;
        case Stage::Frames:
            TakeFrames();
            break;
        case Stage::Done:
            DropAllButTheHead();
            break;
    }
}

void LiveClientGuard::AfterLayerRead() {
    if (m_stage == Stage::Frames) {
        m_held = m_socket->readAll();
    }
}

void LiveClientGuard::TakeHead() {
    // The layer, too, waits for the whole head before it reads any of it.
    const QByteArray bytes = m_socket->peek(m_socket->bytesAvailable());
    m_headLength = HandshakeHeadLength(View(bytes));
    if (m_headLength == 0) {
        return;
    }
    const QByteArray head = bytes.left(static_cast<qsizetype>(m_headLength));
    for (const std::string& origin : HandshakeOrigins(View(head))) {
        if (!OriginAllowed(origin, m_extraOrigins)) {
            m_stage = Stage::Done;
            // The layer finds nothing to answer.
            m_socket->readAll();
            const std::string answer = RefusedOriginAnswer();
            m_socket->write(answer.data(), static_cast<qint64>(answer.size()));
            m_socket->disconnectFromHost();
            emit OriginRefused(QString::fromStdString(origin));
            return;
        }
    }
    m_stage = Stage::Upgrading;
    if (bytes.size() > head.size()) {
        // What follows the head waits here until the layer reads frames.
        const QByteArray all = m_socket->read(bytes.size());
        PutBack(head);
        Scan(all.mid(head.size()));
    }
}

void LiveClientGuard::TakeWhileUpgrading() {
    // The layer has not read the head yet: it reads it, and only it, when it upgrades.
    const QByteArray all = m_socket->readAll();
    const auto headBytes = std::min(all.size(), static_cast<qsizetype>(m_headLength));
    PutBack(all.left(headBytes));
    Scan(all.mid(headBytes));
}

void LiveClientGuard::TakeFrames() {
    Scan(m_socket->readAll());
    if (m_broken) {
        return;
    }
    PutBack(m_held);
    m_held.clear();
}

void LiveClientGuard::Scan(const QByteArray& bytes) {
    if (m_scanner.Take(View(bytes))) {
        m_held.append(bytes);
        return;
    }
    m_stage = Stage::Done;
    m_broken = true;
    m_held.clear();
    if (m_upgraded) {
        emit ProtocolError();
    }
}

void LiveClientGuard::DropAllButTheHead() {
    // Nothing more reaches the layer from a refused page or from a viewer that broke the
    // protocol; only a head the layer has yet to read stays, so the viewer is closed as one.
    const QByteArray all = m_socket->readAll();
    if (m_broken && !m_upgraded) {
        PutBack(all.left(std::min(all.size(), static_cast<qsizetype>(m_headLength))));
    }
}

void LiveClientGuard::PutBack(const QByteArray& bytes) {
    for (auto at = bytes.size(); at > 0; --at) {
        m_socket->ungetChar(bytes[at - 1]);
    }
}
