/*
 * Connects a monitor window to a simulator in the same process and times single ticks of it. Start
 * must succeed first, because it creates both the simulator and the view that the timing uses.
 * Each tick's records are queued before the clock starts, so building them is not measured.
 */
#include "bench/monitor/BenchMonitor.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <vector>

#include "link/Protocol.h"
#include "platform/MessageBox.h"

bool BenchMonitor::Start() {
    // Set before the window exists, so a message raised while connecting is answered at once and
    // cannot stall the run.
    SetMessageHandler([](const QString& text, MessageButtons) {
        std::fprintf(stderr, "message: %s\n", text.toUtf8().constData());
        return MessageAnswer::Ok;
    });
    m_sim = StartSimOnUniqueAddress();
    if (!m_sim.Started()) {
        std::fprintf(stderr, "no loopback address for the simulator\n");
        return false;
    }
    m_document.Session().Options().address = m_sim.address;
    m_document.Session().Options().audio = false;
    m_view = std::make_unique<CKorvaView>(m_document);
    m_view->resize(900, 600);
    m_view->show();
    m_view->OnInitialUpdate();
    if (!m_document.Session().IsOpen()) {
        std::fprintf(stderr, "cannot connect to the simulator\n");
        return false;
    }
    return true;
}

void BenchMonitor::QueueHundredRecords() {
    std::vector<std::uint8_t> payload;
    for (int i = 0; i < kBenchRecords; ++i) {
        // The sequence continues across calls: 0 to 99 first, then 100 to 199.
        const auto record = MakeSemRecord(m_sequence++, 0x00020101, 0, 0, 0, 0x100);
        payload.insert(payload.end(), record.begin(), record.end());
    }
    m_sim.sim->QueuePayload(Command::SemData, payload);
}

double BenchMonitor::TimedTickMs() {
    QueueHundredRecords();
    const auto start = std::chrono::steady_clock::now();
    m_view->OnTimer();
    QApplication::processEvents();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}
