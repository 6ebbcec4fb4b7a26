#pragma once
// Helpers every test program may use: loopback addresses of its own for simulators on port
// 21001, temporary folders, a running simulator, event records built field by field.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "robotsim/RobotSim.h"

// 127.x.y.z, never 127.0.0.1, different for each call and each process, and free on port
// 21001 when probed.
[[nodiscard]] std::array<std::uint8_t, 4> UniqueLoopbackAddress();

// "127.4.12.1" for {127, 4, 12, 1}.
[[nodiscard]] std::string DottedText(const std::array<std::uint8_t, 4>& address);

// Default options, bound to a fresh unique loopback address on port 21001.
[[nodiscard]] SimOptions SimOnUniqueAddress(SimOptions options = {});

// A new empty folder under $TMPDIR (or /tmp); empty text on failure.
[[nodiscard]] std::string MakeTempDir();

// A started simulator and where it listens.
struct RunningSim {
    std::array<std::uint8_t, 4> address{};
    std::uint16_t port = 0;
    std::unique_ptr<RobotSim> sim;

    [[nodiscard]] bool Started() const { return sim != nullptr; }
    RobotSim* operator->() const { return sim.get(); }
};

// Starts a simulator on a unique loopback address, port 21001 (so RobotLink::Open reaches
// it), trying a few addresses; Started() is false when none could be bound.
[[nodiscard]] RunningSim StartSimOnUniqueAddress(SimOptions options = {});

// Starts a simulator on 127.0.0.1 with an ephemeral port (for RobotLink::Connect).
[[nodiscard]] RunningSim StartSimOnEphemeralPort(SimOptions options = {});

// One event record of 44 bytes in wire layout (every other byte zero).
[[nodiscard]] std::vector<std::uint8_t> MakeSemRecord(
    std::int32_t sequence, std::uint32_t code, std::uint32_t subCode = 0, std::uint16_t level = 0,
    std::uint16_t pitch = 0, std::uint32_t position = 0, std::uint16_t status = 0);
