/*
 * Gives tests running simulators, each on an address or port of its own, so that test programs can
 * run side by side. For the fixed port, the process id and a shared counter form a loopback
 * address, a trial bind probes it, and the simulator is then started there, with a new address if
 * that fails. The ephemeral way skips all this and lets the system choose the port. A temporary
 * folder and a builder for event records complete the set.
 */
#include "tests/support/TestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "link/Protocol.h"
#include "robotsim/EventSource.h"

namespace {

std::atomic<unsigned> s_addressCounter{0};

// Whether a listener could bind address:21001 now (the simulator binds the same way).
bool PortFree(const std::array<std::uint8_t, 4>& address) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in socketAddress{};
    socketAddress.sin_family = AF_INET;
    socketAddress.sin_port = htons(kRobotPort);
    // The four bytes are already in network order, so they are copied as they are, while the port
    // needs htons.
    std::memcpy(&socketAddress.sin_addr, address.data(), 4);
    const bool bound =
        ::bind(fd, reinterpret_cast<const sockaddr*>(&socketAddress), sizeof socketAddress) == 0;
    ::close(fd);
    return bound;
}

std::array<std::uint8_t, 4> CandidateAddress(unsigned pid, unsigned counter) {
    // The second byte never is 0, so 127.0.0.1 (where a demo simulator may run) stays clear.
    // Processes running side by side have nearby ids, which differ in the low 16 bits.
    return {127, static_cast<std::uint8_t>(1 + ((pid >> 8) + counter / 250) % 254),
            static_cast<std::uint8_t>(pid & 0xFF), static_cast<std::uint8_t>(2 + counter % 250)};
}

}  // namespace

std::array<std::uint8_t, 4> UniqueLoopbackAddress() {
    const auto pid = static_cast<unsigned>(::getpid());
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const auto address = CandidateAddress(pid, s_addressCounter++);
        if (PortFree(address)) {
            return address;
        }
    }
    // After 1000 taken candidates the next one is returned unprobed, and the simulator's Start has
    // the final say.
    return CandidateAddress(pid, s_addressCounter++);
}

std::string DottedText(const std::array<std::uint8_t, 4>& address) {
    return std::to_string(address[0]) + "." + std::to_string(address[1]) + "." +
           std::to_string(address[2]) + "." + std::to_string(address[3]);
}

SimOptions SimOnUniqueAddress(SimOptions options) {
    options.bindAddress = DottedText(UniqueLoopbackAddress());
    options.port = kRobotPort;
    return options;
}

std::string MakeTempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/korva-test-XXXXXX";
    // mkdtemp writes the folder's name over the X's, so it needs a writable, zero-terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) {
        return {};
    }
    return buffer.data();
}

RunningSim StartSimOnUniqueAddress(SimOptions options) {
    // Another process may take the address between the probe and Start, so each attempt uses a new
    // one.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const auto address = UniqueLoopbackAddress();
        options.bindAddress = DottedText(address);
        options.port = kRobotPort;
        auto sim = std::make_unique<RobotSim>(options);
        if (sim->Start()) {
            return {address, kRobotPort, std::move(sim)};
        }
    }
    return {};
}

RunningSim StartSimOnEphemeralPort(SimOptions options) {
    options.bindAddress = "127.0.0.1";
    options.port = 0;
    auto sim = std::make_unique<RobotSim>(options);
    if (!sim->Start()) {
        return {};
    }
    // Port 0 lets the system choose, so the real port is known only after Start.
    const std::uint16_t port = sim->Port();
    return {{127, 0, 0, 1}, port, std::move(sim)};
}

std::vector<std::uint8_t> MakeSemRecord(std::int32_t sequence, std::uint32_t code,
                                        std::uint32_t subCode, std::uint16_t level,
                                        std::uint16_t pitch, std::uint32_t position,
                                        std::uint16_t status) {
    // The status comes first in the event but last in the parameters, where it can have a default.
    return EncodeEventRecord(sequence, {status, code, subCode, level, pitch, position});
}
