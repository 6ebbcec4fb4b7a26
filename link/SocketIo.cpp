/*
 * Wraps the POSIX socket calls so that connecting and waiting end within a time limit. A
 * connection starts with the descriptor from CreateTcpSocket; ConnectWithTimeout makes it
 * non-blocking, lets WaitConnected poll for the outcome, then puts the old flags back. A failed
 * connect leaves the descriptor open, so the caller still has to close it.
 */
#include "link/SocketIo.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

int CreateTcpSocket() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    return fd < 0 ? kInvalidSocket : fd;
}

namespace {

// 0 once connected, otherwise the errno that explains why not.
int WaitConnected(int fd, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    // A fixed end time keeps interrupted polls from stretching the wait: after EINTR the loop
    // polls for what is left, not for the full time.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // Checked before the poll because a negative time would make it wait without limit.
        if (left.count() <= 0) {
            return ETIMEDOUT;
        }
        pollfd pfd{fd, POLLOUT, 0};
        const int ready = ::poll(&pfd, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready == 0) {
            return ETIMEDOUT;
        }
        if (ready < 0) {
            return errno;
        }
        // A refused connection also wakes the poll, so SO_ERROR tells the outcome: 0 once
        // connected, otherwise the errno of the connect.
        int error = 0;
        socklen_t size = sizeof error;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
            return errno;
        }
        return error;
    }
}

}  // namespace

bool ConnectWithTimeout(int fd, const std::uint8_t address[4], std::uint16_t port, int timeoutMs,
                        int* error) {
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    std::memcpy(&peer.sin_addr, address, 4);  // dotted order is network order

    // Connect without blocking so that the wait has a bound of our own.
    const int flags = ::fcntl(fd, F_GETFL, 0);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    const int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
    // errno is saved here, before the later fcntl can overwrite it.
    int failure = result == 0 ? 0 : errno;
    if (failure == EINPROGRESS) {
        failure = WaitConnected(fd, timeoutMs);
    }
    ::fcntl(fd, F_SETFL, flags);
    if (error != nullptr) {
        *error = failure;
    }
    return failure == 0;
}

void SetBlockingWithReceiveTimeout(int fd, int timeoutMs) {
    const int flags = ::fcntl(fd, F_GETFL, 0);
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    timeval timeout{};
    // 1500 ms becomes 1 s and 500000 microseconds; tv_usec has to stay below a million.
    timeout.tv_sec = timeoutMs / 1000;
    timeout.tv_usec = (timeoutMs % 1000) * 1000;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
}

bool WaitReadable(int fd, int timeoutMs) {
    pollfd pfd{fd, POLLIN, 0};
    const int ready = ::poll(&pfd, 1, timeoutMs);
    return ready > 0;
}

void CloseSocket(int fd) {
    if (fd != kInvalidSocket) {
        ::close(fd);
    }
}
