#include "link/RobotLink.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "link/Protocol.h"

namespace {

// The receive time-out counts whole seconds of the monotonic clock: a wall-clock step (a
// time sync, a user setting the date) must neither stretch a wait nor cut it short.
time_t WholeSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec;
}

// Milliseconds until the monotonic clock reaches the whole second `second`, at least 1.
int MsUntilSecond(time_t second) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const long long nowMs = static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    const long long left = static_cast<long long>(second) * 1000 - nowMs + 1;
    return left < 1 ? 1 : static_cast<int>(left);
}

LinkFailure ConnectFailureOf(int error) {
    switch (error) {
        case ECONNREFUSED:
            return LinkFailure::Refused;
        case ETIMEDOUT:
            return LinkFailure::ConnectTimedOut;
        case ENETUNREACH:
        case EHOSTUNREACH:
            return LinkFailure::Unreachable;
        default:
            return LinkFailure::ConnectFailed;
    }
}

// A call to ReceiveExact gives up when the whole-second clock has moved on by more than 1, so
// at least a second after it began: a first read bounded a little below a second (the kernel
// rounds the bound up to its tick) never outlasts it.
constexpr int kFirstReadTimeoutMs = 990;

void UseFirstReadTimeout(int fd) {
    SetBlockingWithReceiveTimeout(fd, kFirstReadTimeoutMs);
}

void PauseBetweenTries() {
    std::this_thread::sleep_for(std::chrono::milliseconds(kEmptyReplyPauseMs));
}

}  // namespace

RobotLink::~RobotLink() {
    Close();
}

bool RobotLink::Connect(const std::uint8_t address[4], std::uint16_t port) {
    const int fd = CreateTcpSocket();
    if (fd == kInvalidSocket) {
        return Fail(LinkFailure::SocketAlloc);
    }
    int error = 0;
    if (!ConnectWithTimeout(fd, address, port, kConnectTimeoutMs, &error)) {
        CloseSocket(fd);
        return Fail(ConnectFailureOf(error));
    }
    // Requests are single bytes: without this a request sent right after a device-control
    // command would wait for the server's delayed acknowledgement.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    UseFirstReadTimeout(fd);
    Close();  // never leak a socket that was still open
    m_socket = fd;
    m_peerClosed = false;
    m_lastFailure = LinkFailure::None;
    return true;
}

bool RobotLink::Open(const std::uint8_t address[4]) {
    if (!Connect(address, kRobotPort)) {
        return false;
    }
    HelloReply reply{};
    if (!ExchangeHello(reply)) {
        Close();
        return false;
    }
    m_lastHello = reply;
    if (!PassesLinkHelloCheck(reply)) {
        Close();
        return Fail(SignatureMatches(reply) ? LinkFailure::WrongVersion
                                            : LinkFailure::WrongSignature);
    }
    return true;
}

void RobotLink::Close() {
    if (m_socket == kInvalidSocket) {
        return;
    }
    ::shutdown(m_socket, SHUT_WR);
    ::shutdown(m_socket, SHUT_RD);
    CloseSocket(m_socket);
    m_socket = kInvalidSocket;
}

void RobotLink::AdoptSocketForTesting(int fd) {
    Close();
    if (fd != kInvalidSocket) {
        UseFirstReadTimeout(fd);
    }
    m_socket = fd;
}

void RobotLink::Drain() {
    if (m_socket == kInvalidSocket) {
        return;
    }
    // Almost always nothing waits, and one non-blocking receive finds that out. Otherwise:
    // everything waiting now, and what keeps arriving up to a bound, so that a late or refused
    // reply of a few MiB is gone in one go while a robot that never stops sending cannot keep
    // the caller here. What it sends past the bound spoils the exchange, no more.
    std::uint8_t scrap[16384];
    const ssize_t first = ::recv(m_socket, scrap, sizeof scrap, MSG_DONTWAIT);
    if (first <= 0) {
        return;
    }
    int stillWaiting = 0;
    if (::ioctl(m_socket, FIONREAD, &stillWaiting) != 0) {
        stillWaiting = 0;
    }
    const auto read = static_cast<std::size_t>(first);
    const auto waitedAtStart = read + static_cast<std::size_t>(std::max(stillWaiting, 0));
    auto left = std::max(waitedAtStart, kDrainMaxBytes) - read;
    while (left > 0) {
        const ssize_t n = ::recv(m_socket, scrap, std::min(left, sizeof scrap), MSG_DONTWAIT);
        if (n <= 0) {
            return;
        }
        left -= static_cast<std::size_t>(n);
    }
}

bool RobotLink::Send(const void* bytes, int length) {
    if (m_socket == kInvalidSocket || length < 0) {
        return Fail(LinkFailure::SendFailed);
    }
    // MSG_NOSIGNAL: a peer that went away is a failed send, not a killed process.
    if (::send(m_socket, bytes, static_cast<size_t>(length), MSG_NOSIGNAL | MSG_DONTWAIT) >= 0) {
        return true;
    }
    if (errno == EPIPE || errno == ECONNRESET) {
        m_peerClosed = true;
        return Fail(LinkFailure::Closed);
    }
    return Fail(LinkFailure::SendFailed);
}

bool RobotLink::ReceiveExact(void* buffer, int length) {
    return length <= 0 || ReceiveAtLeast(buffer, length, length, length) == length;
}

int RobotLink::ReceiveAtLeast(void* buffer, int capacity, int atLeast, int countable) {
    if (m_socket == kInvalidSocket) {
        Fail(LinkFailure::ReceiveFailed);
        return -1;
    }
    auto* out = static_cast<std::uint8_t*>(buffer);
    const time_t start = WholeSeconds();
    int received = 0;
    bool firstRead = true;
    while (received < atLeast) {
        // The first read sleeps until bytes come, as a plain blocking read would, with no
        // readiness wait before it: its bound, the socket's receive time-out, always ends
        // before the call's own. Later waits poll until the call's end.
        const int flags = firstRead ? 0 : MSG_DONTWAIT;
        firstRead = false;
        const ssize_t n =
            ::recv(m_socket, out + received, static_cast<size_t>(capacity - received), flags);
        if (n > 0) {
            const int counted = std::clamp(countable - received, 0, static_cast<int>(n));
            m_bytesReceived += static_cast<std::uint64_t>(counted);
            received += static_cast<int>(n);
            continue;
        }
        if (n == 0 || errno == ECONNRESET) {
            m_peerClosed = true;  // the server closed the stream
            Fail(LinkFailure::Closed);
            return -1;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            Fail(LinkFailure::ReceiveFailed);
            return -1;
        }
        if (WholeSeconds() - start > 1) {
            Fail(LinkFailure::TimedOut);
            return -1;
        }
        // Sleep until data arrives or the clock reaches the second at which we give up.
        WaitReadable(m_socket, MsUntilSecond(start + 2));
    }
    return received;
}

int RobotLink::Request(std::uint8_t command, void* buffer, int minLength, int maxLength) {
    Drain();
    if (!Send(&command, 1)) {
        return -1;
    }
    // A short reply comes with its length word in one receive: the word, and the payload as
    // far as it is there, go to a staging buffer first, so the caller's buffer only ever gets
    // a reply that was accepted. What came after the reply would have been drained anyway.
    std::uint8_t staged[kLengthWordBytes + kStagedPayloadBytes];
    const int stagedCapacity =
        kLengthWordBytes + (maxLength <= kStagedPayloadBytes ? std::max(maxLength, 0) : 0);
    const int got = ReceiveAtLeast(staged, stagedCapacity, kLengthWordBytes, kLengthWordBytes);
    if (got < 0) {
        return -1;
    }
    const std::uint8_t* word = staged;
    const auto length = static_cast<std::int32_t>(ReadLe32(word));
    if (length == 0) {
        ReportReply(command, word, nullptr, 0);
        return 0;
    }
    if (length < minLength || length > maxLength) {
        Fail(LinkFailure::BadLength);
        return -1;  // the next Drain discards the payload
    }
    const int have = std::min(got - kLengthWordBytes, length);
    if (have > 0) {
        std::memcpy(buffer, staged + kLengthWordBytes, static_cast<std::size_t>(have));
        m_bytesReceived += static_cast<std::uint64_t>(have);
    }
    if (!ReceiveExact(static_cast<std::uint8_t*>(buffer) + have, length - have)) {
        return -1;
    }
    ReportReply(command, word, buffer, length);
    return length;
}

void RobotLink::ReportReply(std::uint8_t command, const std::uint8_t* word, const void* payload,
                            int length) const {
    if (m_replyObserver == nullptr) {
        return;
    }
    std::vector<std::uint8_t> reply(word, word + kLengthWordBytes);
    const auto* bytes = static_cast<const std::uint8_t*>(payload);
    reply.insert(reply.end(), bytes, bytes + length);
    m_replyObserver->OnReply(command, reply.data(), static_cast<int>(reply.size()));
}

bool RobotLink::RequestFixed(std::uint8_t command, void* buffer, int length) {
    for (int attempt = 0; attempt < kEmptyReplyTries; ++attempt) {
        const int result = Request(command, buffer, length, length);
        if (result < 0) {
            return false;
        }
        if (result > 0) {
            return true;
        }
        PauseBetweenTries();
    }
    return false;
}

int RobotLink::RequestRecords(std::uint8_t command, void* buffer, int recordSize, int maxRecords) {
    if (recordSize <= 0 || maxRecords <= 0) {
        return -1;
    }
    const int result = Request(command, buffer, recordSize, recordSize * maxRecords);
    if (result < 0 || result % recordSize != 0) {
        return -1;
    }
    return result / recordSize;
}

bool RobotLink::GetYuv(std::uint8_t* buffer) {
    return RequestFixed(Command::Yuv10, buffer, kYuv10RecordBytes) && ReadLe32(buffer) == kYuv10Tag;
}

bool RobotLink::GetColorMaps(std::uint8_t* buffer) {
    if (!RequestFixed(Command::ColorMap, buffer, kColorMapBytes)) {
        return false;
    }
    std::memset(buffer + kColorMapClearedOffset, 0, kColorMapClearedBytes);
    return true;
}

int RobotLink::GetJpeg(std::uint8_t* buffer) {
    for (int attempt = 0; attempt < kEmptyReplyTries; ++attempt) {
        const int result = Request(Command::Jpeg, buffer, kJpegMinBytes, kJpegMaxBytes);
        if (result != 0) {
            return result;
        }
        PauseBetweenTries();
    }
    return -1;
}

bool RobotLink::Hello(HelloReply& reply) {
    return ExchangeHello(reply) && SignatureMatches(reply);
}

bool RobotLink::ExchangeHello(HelloReply& reply) {
    Drain();
    if (!Send(&Command::Hello, 1) || !ReceiveExact(&reply, kHelloReplyBytes)) {
        return false;
    }
    if (m_replyObserver != nullptr) {
        m_replyObserver->OnReply(Command::Hello, reinterpret_cast<const std::uint8_t*>(&reply),
                                 kHelloReplyBytes);
    }
    return true;
}

int RobotLink::GetVersion() {
    HelloReply reply{};
    if (!Hello(reply)) {
        return -1;
    }
    return VersionNumber(reply);
}

void RobotLink::Interrupt() {
    if (m_socket != kInvalidSocket) {
        ::shutdown(m_socket, SHUT_RDWR);
    }
}
