#pragma once
// The simulator a campaign runs against, on a loopback address of its own so that it can be
// killed and started again at the same place, and the faults it can be told to commit.

#include <cstdint>
#include <string>

#include "platform/AddressText.h"
#include "tests/integration/camtool/FaultCampaign.h"
#include "tests/support/TestSupport.h"

enum class FaultKind {
    Stall,           // the length word, then silence longer than the link waits
    Length,          // this length word, with that many filler bytes
    LengthWordOnly,  // this length word and nothing after it
    Random,          // 1 to 4096 random bytes instead of the reply
    ZeroAlways,      // "nothing yet", every time
    CloseAt,         // the connection closed after this many reply bytes
    KillSim,         // the simulator stops, its listening socket closed
    RestartSim,      // a fresh simulator at the same address
};

struct InjectedFault {
    FaultKind kind;
    std::uint8_t command = 0;
    std::int64_t value = 0;  // length, byte offset
    int passes = 1;
};

inline constexpr int kStallMs = 2500;

class SimUnderTest {
public:
    [[nodiscard]] bool Start(SimOptions options = {});
    void Kill();
    [[nodiscard]] bool Restart();
    [[nodiscard]] RobotSim* operator->() const { return m_sim.sim.get(); }
    [[nodiscard]] RobotAddress Address() const { return m_sim.address; }
    [[nodiscard]] std::string Dotted() const { return DottedText(m_sim.address); }

    // The campaign step that commits this fault.
    [[nodiscard]] FaultStep Step(const InjectedFault& injected);
    void ClearFaults();

private:
    RunningSim m_sim;
    SimOptions m_options;
};

[[nodiscard]] std::string FaultName(const InjectedFault& injected);
