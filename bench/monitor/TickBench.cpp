// What a poll tick with 100 event records costs the UI thread: the whole tick (exchanges,
// decoding, event lines, panels, and the window's own work after it) beside the bare network
// exchanges of the same tick, both against the same simulator on loopback; and the same tick
// with the event log already holding 0, 10,000 and 100,000 lines, which must cost alike.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "bench/monitor/BenchMonitor.h"
#include "frames/ColorDetectMap.h"
#include "link/Protocol.h"
#include "monitor/ui/LineList.h"

namespace {

constexpr double kTickGoalMs = 20.0;
constexpr double kFullLogGoal = 1.2;  // slowest against fastest tick over the log's fill levels
constexpr int kLogSlack = 1000;       // lines a fill level may run over before it is refilled

BenchMonitor* s_monitor = nullptr;
double s_tickMs = 0.0;
double s_bareMs = 0.0;
std::map<int, double> s_tickMsByLines;

void BM_TickWithHundredRecords(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        s_monitor->QueueHundredRecords();
        state.ResumeTiming();
        s_monitor->View().OnTimer();
    }
    s_tickMs = s_monitor->View().Stats().lastTickMs;
}

void BM_BareExchangesOfATick(benchmark::State& state) {
    std::vector<std::uint8_t> picture(kJpegMaxBytes);
    ColorDetectMap map{};
    std::vector<std::uint8_t> records(44 * kBenchRecords);
    std::uint8_t dictionary[kVoiceDictBytes];
    // The whole run on the link's thread, where the link's exchanges belong.
    s_monitor->Document().Session().PostExchange([&](RobotLink& link) {
        for (auto _ : state) {
            state.PauseTiming();
            s_monitor->QueueHundredRecords();
            state.ResumeTiming();
            benchmark::DoNotOptimize(link.GetYuv(picture.data()));
            benchmark::DoNotOptimize(link.GetColorMaps(map.data()));
            benchmark::DoNotOptimize(
                link.RequestRecords(Command::SemData, records.data(), 44, kBenchRecords));
            benchmark::DoNotOptimize(
                link.Request(Command::VoiceDict, dictionary, kVoiceDictBytes, kVoiceDictBytes));
        }
    });
    s_monitor->Document().WaitForLink();
}

// The log keeps between `lines` and `lines` + kLogSlack lines (the full log stays full).
void HoldEventLogAt(int lines) {
    CLineList* log = s_monitor->View().EventLog();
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
        totalMs += s_monitor->TimedTickMs();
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
    BenchMonitor monitor;
    if (!monitor.Start()) {
        return 1;
    }
    s_monitor = &monitor;

    benchmark::Initialize(&argc, argv);
    MeanReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    MeasureFillLevels();
    const double uiMs = s_tickMs - s_bareMs;
    std::printf(
        "tick with %d records: %.2f ms; its bare exchanges: %.2f ms; the tick's own "
        "work: %.2f ms (goal under %.0f ms at a 100 ms poll)\n",
        kBenchRecords, s_tickMs, s_bareMs, uiMs, kTickGoalMs);
    if (!s_tickMsByLines.empty()) {
        double fastest = 1e300;
        double slowest = 0.0;
        for (const auto& [lines, ms] : s_tickMsByLines) {
            std::printf("tick with %d records, event log holding %d lines: %.2f ms\n",
                        kBenchRecords, lines, ms);
            fastest = std::min(fastest, ms);
            slowest = std::max(slowest, ms);
        }
        std::printf(
            "slowest against fastest over the log's fill levels: %.2fx (goal within %.1fx)\n",
            slowest / fastest, kFullLogGoal);
    }
    return 0;
}
