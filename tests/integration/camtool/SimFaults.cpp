#include "tests/integration/camtool/SimFaults.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "link/Protocol.h"

namespace {

// 11 tries with a 10 ms pause after each, and the exchanges themselves.
constexpr double kEmptyRepliesSeconds = 0.25;
// The sound request is answered "nothing yet" until a chunk has piled up (64 ms); a loop
// fetching pictures from the simulator makes a pass in a few milliseconds.
constexpr int kPassesToMeetAReply = 500;

std::vector<std::uint8_t> LengthWord(std::int64_t length) {
    std::vector<std::uint8_t> word(kLengthWordBytes);
    WriteLe32(word.data(), static_cast<std::uint32_t>(length));
    return word;
}

}  // namespace

bool SimUnderTest::Start(SimOptions options) {
    m_sim = StartSimOnUniqueAddress(options);
    if (!m_sim.Started()) {
        return false;
    }
    m_options = options;
    m_options.bindAddress = DottedText(m_sim.address);
    m_options.port = kRobotPort;
    return true;
}

void SimUnderTest::Kill() {
    if (m_sim.sim) {
        m_sim.sim->Stop();
    }
}

bool SimUnderTest::Restart() {
    Kill();
    // The address was just given up by the same process; binding it again may take a moment.
    for (int attempt = 0; attempt < 50; ++attempt) {
        auto sim = std::make_unique<RobotSim>(m_options);
        if (sim->Start()) {
            m_sim.sim = std::move(sim);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void SimUnderTest::ClearFaults() {
    if (m_sim.sim) {
        m_sim.sim->ClearFaults();
    }
}

std::string FaultName(const InjectedFault& injected) {
    const std::string on = " on " + std::to_string(injected.command);
    const std::string value = std::to_string(injected.value);
    switch (injected.kind) {
        case FaultKind::Stall:
            return "stall after the length word" + on;
        case FaultKind::Length:
            return "length " + value + on;
        case FaultKind::LengthWordOnly:
            return "length word " + value + " alone" + on;
        case FaultKind::Random:
            return "random bytes" + on;
        case FaultKind::ZeroAlways:
            return "nothing yet, always," + on;
        case FaultKind::CloseAt:
            return "closed after " + value + " bytes" + on;
        case FaultKind::KillSim:
            return "simulator killed";
        case FaultKind::RestartSim:
            return "simulator restarted";
    }
    return "?";
}

FaultStep SimUnderTest::Step(const InjectedFault& injected) {
    FaultStep step;
    step.name = FaultName(injected);
    step.passes = injected.passes;
    CommandFault fault;
    switch (injected.kind) {
        case FaultKind::Stall:
            fault.stallAfterLength = true;
            fault.stallMs = kStallMs;
            // The stalled reply, then the pass's next exchange while the server is still silent.
            step.waitsPerPass = 2;
            step.untilAWait = true;
            step.passes = std::max(injected.passes, kPassesToMeetAReply);
            break;
        case FaultKind::Length:
            fault.length = static_cast<std::int32_t>(injected.value);
            break;
        case FaultKind::LengthWordOnly:
            step.begin = [this, injected] {
                m_sim.sim->QueueReply(injected.command, LengthWord(injected.value));
            };
            return step;
        case FaultKind::Random:
            fault.randomBytes = true;
            step.waitsPerPass = 1;  // fewer than 4 bytes leave the length word waiting
            break;
        case FaultKind::ZeroAlways:
            fault.zeroReplies = -1;
            step.extraSeconds = kEmptyRepliesSeconds;
            break;
        case FaultKind::CloseAt:
            fault.closeAtByte = static_cast<int>(injected.value);
            step.breaksConnection = true;
            break;
        case FaultKind::KillSim:
            step.begin = [this] { Kill(); };
            step.breaksConnection = true;
            return step;
        case FaultKind::RestartSim:
            step.begin = [this] { (void)Restart(); };
            step.breaksConnection = true;
            return step;
    }
    step.begin = [this, injected, fault] { m_sim.sim->SetFault(injected.command, fault); };
    return step;
}
