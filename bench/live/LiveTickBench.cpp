// What serving live viewers costs the UI thread: a poll tick with 100 event records while four
// viewers subscribed to every channel read everything, beside the same tick with no viewer,
// against the same simulator on loopback, in alternating rounds (the median round of each).
// The viewers read on a thread of their own, as viewers in other processes would; the window
// thread pays for encoding each wanted message once and handing it to each viewer's socket.
// Then the bytes one viewer subscribed to everything was sent, beside the bytes the session
// recording of the same ticks wrote (compressed), a tick and a second at a 100 ms poll.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "bench/monitor/BenchMonitor.h"
#include "live/LiveServer.h"
#include "monitor/core/LiveFeed.h"
#include "tests/integration/live/ReadingViewerThread.h"

namespace {

constexpr double kGoal = 1.2;  // four viewers against none, UI thread's time a tick
constexpr int kViewers = 4;
constexpr int kRounds = 7;
constexpr int kTicksARound = 40;
constexpr int kBytesTicks = 100;
constexpr int kTicksASecond = 10;  // at a 100 ms poll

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

// Runs the event loop until `done` holds; false after timeoutMs.
bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Viewers that have joined and subscribed to everything, until the object ends.
class Viewers {
public:
    Viewers(const QUrl& url, int count, LiveServer& server)
        : m_thread(url, count), m_server(server), m_count(count) {
        m_thread.start();
    }
    ~Viewers() {
        m_thread.Stop();
        static_cast<void>(WaitFor([this] { return m_server.ViewerCount() == 0; }, 10000));
    }
    [[nodiscard]] bool Joined() {
        return WaitFor(
            [this] {
                return m_thread.Subscribed() == m_count &&
                       m_server.ViewerCount() == static_cast<std::size_t>(m_count);
            },
            10000);
    }
    std::int64_t Bytes() const { return m_thread.Bytes(); }
    // Lets the viewers take everything queued for them so far: until nothing more arrives for
    // 200 ms.
    void Drain() {
        std::int64_t last = -1;
        for (int i = 0; i < 25 && m_thread.Bytes() != last; ++i) {
            last = m_thread.Bytes();
            static_cast<void>(WaitFor([] { return false; }, 200));
        }
    }

private:
    ReadingViewerThread m_thread;
    LiveServer& m_server;
    int m_count;
};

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

    LiveServer server("Korvalis");
    LiveServerSettings settings;
    settings.port = 0;
    if (!server.Listen(settings)) {
        std::fprintf(stderr, "cannot serve live viewers: %s\n",
                     server.ErrorText().toUtf8().constData());
        return 1;
    }
    LiveFeed feed(server.Viewers(), [&server] { server.SendSoon(); });
    document.Session().AddListener(&feed);
    const QUrl url(QStringLiteral("ws://127.0.0.1:%1").arg(server.Port()));

    static_cast<void>(MeanTickMs(monitor, kTicksARound / 4));  // untimed warm-up
    std::vector<double> none;
    std::vector<double> four;
    for (int round = 0; round < kRounds; ++round) {
        none.push_back(MeanTickMs(monitor, kTicksARound));
        Viewers viewers(url, kViewers, server);
        if (!viewers.Joined()) {
            std::fprintf(stderr, "the viewers did not join\n");
            return 1;
        }
        four.push_back(MeanTickMs(monitor, kTicksARound));
    }
    const double noneMs = Median(none);
    const double fourMs = Median(four);
    std::printf(
        "tick with %d records, no viewer: %.2f ms; %d viewers subscribed to everything: "
        "%.2f ms\n",
        kBenchRecords, noneMs, kViewers, fourMs);
    std::printf("%d viewers against none: %.2fx (goal within %.1fx)\n", kViewers, fourMs / noneMs,
                kGoal);

    // One viewer and the recording, over the same ticks.
    const std::string path =
        (std::filesystem::temp_directory_path() / "korvalis-live-bench.mcap").string();
    std::int64_t viewerBytes = 0;
    {
        Viewers viewer(url, 1, server);
        if (!viewer.Joined()) {
            std::fprintf(stderr, "the viewer did not join\n");
            return 1;
        }
        viewer.Drain();
        const std::int64_t before = viewer.Bytes();
        if (!document.Session().StartRecording(path, "bench")) {
            std::fprintf(stderr, "cannot record to %s\n", path.c_str());
            return 1;
        }
        static_cast<void>(MeanTickMs(monitor, kBytesTicks));
        if (!document.Session().StopRecording()) {
            std::fprintf(stderr, "the recording failed\n");
            return 1;
        }
        viewer.Drain();
        viewerBytes = viewer.Bytes() - before;
    }
    document.Session().RemoveListener(&feed);
    const auto fileBytes = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove(path);
    const double perTick = static_cast<double>(viewerBytes) / kBytesTicks;
    const double recordedPerTick = fileBytes / kBytesTicks;
    std::printf(
        "one viewer subscribed to everything was sent %.0f bytes a tick (%.2f MB a second at a "
        "100 ms poll); the recording wrote %.0f bytes a tick (%.2f MB a second): %.1fx\n",
        perTick, perTick * kTicksASecond / 1e6, recordedPerTick,
        recordedPerTick * kTicksASecond / 1e6, perTick / recordedPerTick);
    return 0;
}
