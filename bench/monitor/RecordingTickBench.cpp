// What recording a session costs the UI thread: a poll tick with 100 event records with the
// recording on, beside the same tick with it off, against the same simulator on loopback, in
// alternating rounds (the median round of each). The recording's compression and disk writes
// run on its own thread; what stays on the UI thread is the copying and the JSON.
#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "bench/monitor/BenchMonitor.h"

namespace {

constexpr double kGoal = 1.2;  // recording on against off, UI thread's time a tick
constexpr int kRounds = 7;
constexpr int kTicksARound = 40;

// Mean milliseconds of a tick and the window's own work after it.
double MeanTickMs(BenchMonitor& monitor, int ticks) {
    double totalMs = 0.0;
    for (int i = 0; i < ticks; ++i) {
        totalMs += monitor.TimedTickMs();
    }
    return totalMs / ticks;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    BenchMonitor monitor;
    if (!monitor.Start()) {
        return 1;
    }
    CKorvaDoc& document = monitor.Document();
    monitor.View().StopPolling();
    const std::string path =
        (std::filesystem::temp_directory_path() / "korvalis-recording-bench.mcap").string();

    static_cast<void>(MeanTickMs(monitor, kTicksARound / 4));  // untimed warm-up
    std::vector<double> off;
    std::vector<double> on;
    std::uint64_t bytes = 0;
    for (int round = 0; round < kRounds; ++round) {
        off.push_back(MeanTickMs(monitor, kTicksARound));
        if (!document.Session().StartRecording(path, "bench")) {
            std::fprintf(stderr, "cannot record to %s\n", path.c_str());
            return 1;
        }
        on.push_back(MeanTickMs(monitor, kTicksARound));
        bytes = document.Session().Recording().FileBytes();
        if (!document.Session().StopRecording()) {
            std::fprintf(stderr, "the recording failed\n");
            return 1;
        }
    }
    std::filesystem::remove(path);
    const double offMs = Median(off);
    const double onMs = Median(on);
    std::printf("tick with %d records, recording off: %.2f ms; on: %.2f ms\n", kBenchRecords, offMs,
                onMs);
    std::printf("recording on against off: %.2fx (goal within %.1fx); %d ticks wrote %.1f MB\n",
                onMs / offMs, kGoal, kTicksARound, static_cast<double>(bytes) / 1e6);
    return 0;
}
