#pragma once
// Shared pieces of the link tests: a simulator with a link connected to it, a buffer with
// guard bytes around it, a stopwatch and request counting.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "link/Protocol.h"
#include "link/RobotLink.h"
#include "robotsim/RobotSim.h"
#include "tests/support/TestSupport.h"

namespace linktest {

inline constexpr std::uint8_t kLocalhost[4] = {127, 0, 0, 1};

// A simulator on an ephemeral port of 127.0.0.1 and a link connected to it (no hello sent).
struct ConnectedSim {
    explicit ConnectedSim(SimOptions options = {}) : sim(OnEphemeralPort(std::move(options))) {
        ready = sim.Start() && link.Connect(kLocalhost, sim.Port());
    }
    static SimOptions OnEphemeralPort(SimOptions options) {
        options.bindAddress = "127.0.0.1";
        options.port = 0;
        return options;
    }
    RobotSim sim;
    RobotLink link;
    bool ready = false;
};

// The caller's buffer with guard bytes on both sides, so that a write past either end shows.
class GuardedBuffer {
public:
    static constexpr std::size_t kGuardBytes = 64;
    static constexpr std::uint8_t kGuard = 0xCD;
    static constexpr std::uint8_t kUnwritten = 0xEE;

    explicit GuardedBuffer(std::size_t size)
        : m_size(size), m_bytes(size + 2 * kGuardBytes, kGuard) {
        std::memset(data(), kUnwritten, size);
    }
    [[nodiscard]] std::uint8_t* data() { return m_bytes.data() + kGuardBytes; }
    [[nodiscard]] const std::uint8_t* data() const { return m_bytes.data() + kGuardBytes; }
    [[nodiscard]] std::size_t size() const { return m_size; }
    [[nodiscard]] bool GuardsIntact() const {
        for (std::size_t i = 0; i < kGuardBytes; ++i) {
            if (m_bytes[i] != kGuard || m_bytes[kGuardBytes + m_size + i] != kGuard) {
                return false;
            }
        }
        return true;
    }
    [[nodiscard]] bool Untouched() const {
        for (std::size_t i = 0; i < m_size; ++i) {
            if (data()[i] != kUnwritten) {
                return false;
            }
        }
        return true;
    }
    [[nodiscard]] bool StartsWith(const std::vector<std::uint8_t>& bytes) const {
        return bytes.size() <= m_size && std::memcmp(data(), bytes.data(), bytes.size()) == 0;
    }

private:
    std::size_t m_size;
    std::vector<std::uint8_t> m_bytes;
};

class Stopwatch {
public:
    [[nodiscard]] double Seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    }

private:
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

// Bytes that differ from position to position and from seed to seed, never the unwritten
// marker, so a payload that landed can be told from one that did not.
inline std::vector<std::uint8_t> Pattern(std::size_t size, std::uint8_t seed = 1) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        auto value = static_cast<std::uint8_t>((i * 7 + seed) % 251);
        bytes[i] = value == GuardedBuffer::kUnwritten ? 0 : value;
    }
    return bytes;
}

// A length word alone, as the server would send it before a payload.
inline std::vector<std::uint8_t> LengthWord(std::int32_t length) {
    std::vector<std::uint8_t> word(4);
    WriteLe32(word.data(), static_cast<std::uint32_t>(length));
    return word;
}

// A length word followed by payloadBytes bytes of filler.
inline std::vector<std::uint8_t> FramedFiller(std::int32_t length, std::size_t payloadBytes) {
    std::vector<std::uint8_t> reply = LengthWord(length);
    const std::vector<std::uint8_t> filler = Pattern(payloadBytes, 3);
    reply.insert(reply.end(), filler.begin(), filler.end());
    return reply;
}

// How many requests of this command the simulator has taken in. The client has finished
// when this is asked, so the count only has to catch up with bytes already received.
inline int RequestsOf(const RobotSim& sim, std::uint8_t command, int expected = -1) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    for (;;) {
        int count = 0;
        for (const ReceivedCommand& received : sim.Received()) {
            count += received.command == command ? 1 : 0;
        }
        if (count >= expected || std::chrono::steady_clock::now() > deadline) {
            return count;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Lets bytes that the simulator already sent reach our socket, so that a following Drain
// sees them: the protocol itself cannot tell late bytes from a new reply.
inline void LetBytesArrive() {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

}  // namespace linktest
