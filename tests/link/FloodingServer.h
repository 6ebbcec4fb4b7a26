/*
 * Binds to a loopback port that the system picks, then hands the socket to a background thread
 * that accepts a single client and writes to it until told to stop. If setting up fails, no thread
 * starts and the port stays 0, so a test checks Port() before it connects. The destructor ends the
 * thread through the shared stop flag.
 */
#pragma once
// A test double the simulator cannot play: a server that, once a client connects, sends
// junk without end and never reads, until it is stopped.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace linktest {

class FloodingServer {
public:
    FloodingServer() {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(m_listen, 1) != 0 ||
            ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            return;
        }
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Flood(); });
    }
    ~FloodingServer() {
        // The thread uses m_listen until it is joined, so the socket is closed last.
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
        if (m_listen >= 0) {
            ::close(m_listen);
        }
    }
    FloodingServer(const FloodingServer&) = delete;
    FloodingServer& operator=(const FloodingServer&) = delete;

    [[nodiscard]] std::uint16_t Port() const { return m_port; }  // 0: not listening

private:
    static constexpr int kPollMs = 20;

    void Flood() {
        int client = -1;
        while (!m_stop && client < 0) {
            pollfd ready{m_listen, POLLIN, 0};
            if (::poll(&ready, 1, kPollMs) > 0) {
                // Non-blocking, because the client may not read: a blocking send on a full buffer
                // could wait without looking at m_stop again, and the join would hang.
                client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            }
        }
        // All 0xFF: read as a length word, that is -1, which no window accepts.
        const std::vector<std::uint8_t> junk(64 * 1024, 0xFF);
        while (!m_stop && client >= 0) {
            // Without MSG_NOSIGNAL a client that has closed would raise SIGPIPE and end the whole
            // test process.
            const ssize_t sent = ::send(client, junk.data(), junk.size(), MSG_NOSIGNAL);
            if (sent < 0) {
                pollfd writable{client, POLLOUT, 0};
                if (::poll(&writable, 1, kPollMs) < 0) {
                    break;
                }
            }
        }
        if (client >= 0) {
            ::close(client);
        }
    }

    int m_listen = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace linktest
