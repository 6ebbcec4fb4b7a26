/*
 * Finds a process's inet sockets by joining two views in /proc: the links in its fd folder give
 * the inodes of the sockets it holds, and the net tables give address, port and state by inode.
 * The join is needed because those tables cover the whole network namespace, other processes'
 * sockets included. When the process is gone neither view can be opened, and the result is empty.
 */
#include "tests/boundaries/ProcSockets.h"

#include <dirent.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

namespace {

constexpr int kTcpListen = 0x0A;
constexpr int kUdpUnconnected = 0x07;

std::set<unsigned long> SocketInodesOf(pid_t pid) {
    std::set<unsigned long> inodes;
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return inodes;
    }
    while (const dirent* entry = ::readdir(dir)) {
        std::array<char, 128> target{};
        const std::string link = folder + '/' + entry->d_name;
        // readlink writes no terminating null; the zeroed array and the byte held back supply it
        // for sscanf.
        const ssize_t size = ::readlink(link.c_str(), target.data(), target.size() - 1);
        if (size <= 0) {
            continue;
        }
        unsigned long inode = 0;
        // A socket's link reads like "socket:[12345]"; files and pipes don't match and are passed
        // over.
        if (std::sscanf(target.data(), "socket:[%lu]", &inode) == 1) {
            inodes.insert(inode);
        }
    }
    ::closedir(dir);
    return inodes;
}

// One table of /proc/<pid>/net: "sl local_address rem_address st ... inode" lines.
void ReadTable(pid_t pid, const std::string& table, const std::set<unsigned long>& inodes,
               std::vector<InetSocket>& sockets) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/net/" + table);
    std::string line;
    std::getline(file, line);  // the column titles
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
        unsigned long inode = 0;
        // The inode is the tenth column; the nine before it are read as text, since several hold
        // colons or hex.
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
              timeout >> inode)) {
            continue;
        }
        if (inodes.count(inode) == 0) {
            continue;
        }
        const std::size_t colon = local.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        InetSocket socket;
        socket.table = table;
        socket.localAddress = local.substr(0, colon);
        // The port is in hex: "1F90" becomes 8080.
        socket.localPort =
            static_cast<std::uint16_t>(std::stoul(local.substr(colon + 1), nullptr, 16));
        socket.state = static_cast<int>(std::stoul(state, nullptr, 16));
        socket.inode = inode;
        sockets.push_back(socket);
    }
}

}  // namespace

bool InetSocket::Listens() const {
    // The prefix test takes in tcp6 as well. UDP has no listening state, so an unconnected socket
    // with a local port counts instead.
    if (table.rfind("tcp", 0) == 0) {
        return state == kTcpListen;
    }
    return state == kUdpUnconnected && localPort != 0;
}

std::vector<InetSocket> InetSocketsOf(pid_t pid) {
    const std::set<unsigned long> inodes = SocketInodesOf(pid);
    std::vector<InetSocket> sockets;
    for (const char* table : {"tcp", "tcp6", "udp", "udp6"}) {
        ReadTable(pid, table, inodes, sockets);
    }
    return sockets;
}

std::string DottedLocalAddress(const InetSocket& socket) {
    // An IPv4 address is 8 hex digits; the 32 of an IPv6 one are returned as they are.
    if (socket.localAddress.size() != 8) {
        return socket.localAddress;
    }
    // The kernel prints the address as one native-endian word: on x86, the bytes reversed.
    const auto word = static_cast<std::uint32_t>(std::stoul(socket.localAddress, nullptr, 16));
    std::array<std::uint8_t, 4> bytes{};
    static_assert(sizeof word == bytes.size());
    // Copying the word's memory undoes the kernel's printing: "0100007F" lies in memory on x86 as
    // 7F 00 00 01, giving 127.0.0.1.
    std::memcpy(bytes.data(), &word, bytes.size());
    return std::to_string(bytes[0]) + '.' + std::to_string(bytes[1]) + '.' +
           std::to_string(bytes[2]) + '.' + std::to_string(bytes[3]);
}
