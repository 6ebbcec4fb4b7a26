#pragma once
// The monitor's benchmarks' common ground: a Korvalis window connected to a simulator of its
// own on loopback, fed 100 event records a tick.

#include <cstdint>
#include <memory>

#include "monitor/ui/KorvaDoc.h"
#include "monitor/ui/KorvaView.h"
#include "tests/support/TestSupport.h"

inline constexpr int kBenchRecords = 100;

class BenchMonitor {
public:
    // Starts the simulator and the window (a QApplication must exist) and connects, sound off;
    // false, with the reason on stderr, when either fails. Message boxes go to stderr and
    // answer Ok.
    [[nodiscard]] bool Start();

    [[nodiscard]] RobotSim& Sim() { return *m_sim.sim; }
    [[nodiscard]] CKorvaDoc& Document() { return m_document; }
    [[nodiscard]] CKorvaView& View() { return *m_view; }

    // The next tick's event reply: 100 records with rising sequence numbers.
    void QueueHundredRecords();

    // Milliseconds of one tick with 100 records and the window's own work after it.
    [[nodiscard]] double TimedTickMs();

private:
    RunningSim m_sim;
    CKorvaDoc m_document;
    std::unique_ptr<CKorvaView> m_view;
    std::int32_t m_sequence = 0;
};
