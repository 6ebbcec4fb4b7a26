#pragma once
// The IPv4 and IPv6 sockets a running process holds, read from /proc: which of them listen.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

struct InetSocket {
    std::string table;         // "tcp", "tcp6", "udp" or "udp6"
    std::string localAddress;  // as /proc prints it: hex, in the kernel's byte order
    std::uint16_t localPort = 0;
    int state = 0;  // the kernel's TCP state number; 0x0A listening, 0x01 established
    unsigned long inode = 0;

    // A TCP socket in LISTEN, or a UDP socket bound to a port and connected to no peer.
    [[nodiscard]] bool Listens() const;
};

// Every inet socket among pid's open descriptors; empty when the process is gone.
[[nodiscard]] std::vector<InetSocket> InetSocketsOf(pid_t pid);

// "127.0.0.1" for the tcp table's "0100007F"; the hex text itself for IPv6 addresses.
[[nodiscard]] std::string DottedLocalAddress(const InetSocket& socket);
