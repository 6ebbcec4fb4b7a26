// What a poll tick with 100 event records costs the UI thread: the whole tick (exchanges,
// decoding, event lines, panels, and the window's own work after it) beside the bare network
// exchanges of the same tick, both against the same simulator on loopback; and the same tick
// with the event log already holding 0, 10,000 and 100,000 lines, which must cost alike.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <vector>

#include "frames/ColorDetectMap.h"
#include "link/Protocol.h"
#include "monitor/KorvaDoc.h"
#include "monitor/KorvaView.h"
#include "monitor/LineList.h"
#include "platform/MessageBox.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr int kRecords = 100;
constexpr double kTickGoalMs = 20.0;
constexpr double kFullLogGoal = 1.2;  // slowest against fastest tick over the log's fill levels
constexpr int kLogSlack = 1000;       // lines a fill level may run over before it is refilled

RobotSim* s_sim = nullptr;
CKorvaDoc* s_doc = nullptr;
CKorvaView* s_view = nullptr;
std::int32_t s_sequence = 0;
double s_tickMs = 0.0;
double s_bareMs = 0.0;
std::map<int, double> s_tickMsByLines;

void QueueHundredRecords() {
    std::vector<std::uint8_t> payload;
    for (int i = 0; i < kRecords; ++i) {
        const auto record = MakeSemRecord(s_sequence++, 0x00020101, 0, 0, 0, 0x100);
        payload.insert(payload.end(), record.begin(), record.end());
    }
    s_sim->QueuePayload(Command::SemData, payload);
}

void BM_TickWithHundredRecords(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        QueueHundredRecords();
        state.ResumeTiming();
        s_view->OnTimer();
    }
    s_tickMs = s_view->Stats().lastTickMs;
}

void BM_BareExchangesOfATick(benchmark::State& state) {
    std::vector<std::uint8_t> picture(kJpegMaxBytes);
    ColorDetectMap map{};
    std::vector<std::uint8_t> records(44 * kRecords);
    std::uint8_t dictionary[kVoiceDictBytes];
    for (auto _ : state) {
        state.PauseTiming();
        QueueHundredRecords();
        state.ResumeTiming();
        benchmark::DoNotOptimize(s_doc->m_link.GetYuv(picture.data()));
        benchmark::DoNotOptimize(s_doc->m_link.GetColorMaps(map.data()));
        benchmark::DoNotOptimize(
            s_doc->m_link.RequestRecords(Command::SemData, records.data(), 44, kRecords));
        benchmark::DoNotOptimize(s_doc->m_link.Request(Command::VoiceDict, dictionary,
                                                       kVoiceDictBytes, kVoiceDictBytes));
    }
}

// The log keeps between `lines` and `lines` + kLogSlack lines (the full log stays full).
void HoldEventLogAt(int lines) {
    CLineList* log = s_view->EventLog();
    if (log->count() >= lines && log->count() <= lines + kLogSlack) {
        return;
    }
    log->clear();
    for (int i = 0; log->count() < lines; ++i) {
        log->addItem(QStringLiteral("Pat: Head (level 3) filler line %1").arg(i));
    }
    QApplication::processEvents();
}

// Mean milliseconds of `ticks` ticks with the log held at `lines`, the window's own work after
// each tick included (the list's layout and painting belong to the tick).
double MeanTickMsHolding(int lines, int ticks) {
    HoldEventLogAt(lines);
    double totalMs = 0.0;
    for (int i = 0; i < ticks; ++i) {
        HoldEventLogAt(lines);
        QueueHundredRecords();
        const auto start = std::chrono::steady_clock::now();
        s_view->OnTimer();
        QApplication::processEvents();
        totalMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
    }
    return totalMs / ticks;
}

// The fill levels in alternating rounds after an untimed one, the median round of each: a busy
// machine and the scene's changing pictures then weigh on every level alike.
void MeasureFillLevels() {
    constexpr int kLevels[] = {0, 10000, 100000};
    constexpr int kRounds = 5;
    constexpr int kTicksARound = 60;
    for (const int lines : kLevels) {
        static_cast<void>(MeanTickMsHolding(lines, kTicksARound / 4));
    }
    std::map<int, std::vector<double>> rounds;
    for (int round = 0; round < kRounds; ++round) {
        for (const int lines : kLevels) {
            rounds[lines].push_back(MeanTickMsHolding(lines, kTicksARound));
        }
    }
    for (auto& [lines, means] : rounds) {
        std::sort(means.begin(), means.end());
        s_tickMsByLines[lines] = means[means.size() / 2];
    }
}

BENCHMARK(BM_TickWithHundredRecords)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_BareExchangesOfATick)->Unit(benchmark::kMillisecond);

// Mean wall time of each run, by benchmark name.
class MeanReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const double ms = run.GetAdjustedRealTime();  // in the benchmark's unit, ms
            if (run.benchmark_name().find("Bare") != std::string::npos) {
                s_bareMs = ms;
            } else {
                s_tickMs = ms;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    SetMessageHandler([](const QString& text, MessageButtons) {
        std::fprintf(stderr, "message: %s\n", text.toUtf8().constData());
        return MessageAnswer::Ok;
    });
    RunningSim sim = StartSimOnUniqueAddress();
    if (!sim.Started()) {
        std::fprintf(stderr, "no loopback address for the simulator\n");
        return 1;
    }
    s_sim = sim.sim.get();
    CKorvaDoc document;
    document.m_address = sim.address;
    CKorvaView view(document);
    view.resize(900, 600);
    view.show();
    s_doc = &document;
    s_view = &view;
    view.OnInitialUpdate();
    if (!document.m_link.IsOpen()) {
        std::fprintf(stderr, "cannot connect to the simulator\n");
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    MeanReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    MeasureFillLevels();
    const double uiMs = s_tickMs - s_bareMs;
    std::printf(
        "tick with %d records: %.2f ms; its bare exchanges: %.2f ms; the tick's own "
        "work: %.2f ms (goal under %.0f ms at a 100 ms poll)\n",
        kRecords, s_tickMs, s_bareMs, uiMs, kTickGoalMs);
    if (!s_tickMsByLines.empty()) {
        double fastest = 1e300;
        double slowest = 0.0;
        for (const auto& [lines, ms] : s_tickMsByLines) {
            std::printf("tick with %d records, event log holding %d lines: %.2f ms\n", kRecords,
                        lines, ms);
            fastest = std::min(fastest, ms);
            slowest = std::max(slowest, ms);
        }
        std::printf(
            "slowest against fastest over the log's fill levels: %.2fx (goal within %.1fx)\n",
            slowest / fastest, kFullLogGoal);
    }
    return 0;
}
