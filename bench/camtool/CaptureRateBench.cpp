// Frames a second of a capture (YUV10, eight maps, Motion JPEG) against the LAN test with the
// same settings, both against the simulator over loopback in the same run (after an untimed
// warm-up, alternating rounds, medians); and of the capture behind the simulator's 5 Mbit/s
// link-speed limit against the most that limit lets through. Beside them, how far picture and
// sound of a 30-second recording with sound drift apart (ffprobe's durations) behind two link
// speeds and without a limit.

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <memory>

#include "avi/AviWriter.h"
#include "camtool/CameraSession.h"
#include "camtool/CaptureCommand.h"
#include "camtool/CommandUi.h"
#include "camtool/LanTest.h"
#include "link/Protocol.h"
#include "tests/camtool/AviProbe.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr int kFramesFast = 400;
constexpr int kFramesWarmUp = 100;
// LAN test and capture take turns, so a machine that gets busier or quieter for a while
// weighs on both alike.
constexpr int kRounds = 5;
constexpr int kFramesLimited = 60;
constexpr std::int64_t kLimitBytesPerSecond = 5'000'000 / 8;
// What one pass of colour mode 1 receives: the YUV10 reply and the map reply.
constexpr double kBytesPerFrame =
    (kLengthWordBytes + kYuv10RecordBytes) + (kLengthWordBytes + kColorMapBytes);

double s_lanTest = 0;
double s_capture = 0;
std::vector<double> s_roundRatios;  // capture over the LAN test run just before it
// Microseconds of the calling (UI) thread's processor time a frame, medians of the rounds:
// a figure that a busy machine disturbs far less than the frame rates.
double s_lanTestCpu = 0;
double s_captureCpu = 0;
double s_lastCpuPerFrame = 0;  // of the last RateOf
double s_captureLimited = 0;

constexpr double kDriftSeconds = 30;
struct DriftRun {
    const char* name;
    std::int64_t bytesPerSecond;  // 0: no limit
    double wall = 0;              // seconds from the first pass to the last
    double video = 0;             // ffprobe's durations, seconds
    double audio = 0;
    int frames = 0;
};
std::vector<DriftRun> s_drift = {
    {"behind a 3.2 Mbit/s link", 400'000},
    {"behind a 10 Mbit/s link", 1'250'000},
    {"without a limit", 0},
};

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Stops after a number of pictures; says nothing.
class QuietUi : public CommandUi {
public:
    QuietUi(const CaptureStats& stats, int frames, double seconds = 0)
        : m_stats(stats), m_frames(frames), m_seconds(seconds) {}
    void ShowMessage(const std::string& text) override {
        std::fprintf(stderr, "bench: %s\n", text.c_str());
    }
    bool AskYesNo(const std::string& /*text*/) override { return true; }
    void OpenStatus(const std::string& /*status*/) override {}
    void SetStatus(const std::string& /*status*/) override {}
    void SetStats(const std::string& /*stats*/) override {}
    void CloseStatus() override {}
    bool StopRequested() override {
        const auto now = std::chrono::steady_clock::now();
        const double cpu = ThreadCpuSeconds();
        if (!m_started) {
            m_started = true;
            m_first = now;
            m_firstCpu = cpu;
        }
        m_last = now;
        m_lastCpu = cpu;
        const std::chrono::duration<double> took = now - m_first;
        return m_stats.Frames() >= m_frames || (m_seconds > 0 && took.count() >= m_seconds);
    }
    void FlushInput() override {}
    void SaveAddress(const RobotAddress& /*address*/) override {}

    [[nodiscard]] double Seconds() const {
        return std::chrono::duration<double>(m_last - m_first).count();
    }
    // Pictures a second from the first pass to the last.
    [[nodiscard]] double Rate() const {
        const std::chrono::duration<double> took = m_last - m_first;
        return took.count() > 0 ? m_stats.Frames() / took.count() : 0;
    }
    // This thread's processor time over the same stretch, in microseconds a picture.
    [[nodiscard]] double CpuMicrosecondsPerFrame() const {
        const int frames = m_stats.Frames();
        return frames > 0 ? (m_lastCpu - m_firstCpu) * 1e6 / frames : 0;
    }

private:
    const CaptureStats& m_stats;
    int m_frames;
    double m_seconds;
    bool m_started = false;
    std::chrono::steady_clock::time_point m_first{};
    std::chrono::steady_clock::time_point m_last{};
    double m_firstCpu = 0;
    double m_lastCpu = 0;
};

// Frames a second of one command, timed from the first pass to the last (the connection and
// its closing pause left out).
template <typename Command>
double RateOf(CameraSession& session, int frames, Command command) {
    QuietUi ui(session.Stats(), frames);
    command(ui);
    s_lastCpuPerFrame = ui.CpuMicrosecondsPerFrame();
    return ui.Rate();
}

double CaptureRate(CameraSession& session, const RunningSim& sim, const std::string& path,
                   int frames) {
    CameraSetup setup = MakeCameraSetup(ColourMode::Border, PictureKind::Yuv10, false);
    return RateOf(session, frames, [&](CommandUi& ui) {
        RunCapture(
            session, setup, sim.address, path,
            [] {
                return std::optional(CompressorChoice{CompressorChoice::Kind::MotionJpeg, 75});
            },
            ui);
    });
}

double LanTestRate(CameraSession& session, const RunningSim& sim, int frames) {
    const CameraSetup setup = MakeCameraSetup(ColourMode::Border, PictureKind::Yuv10, false);
    return RateOf(session, frames,
                  [&](CommandUi& ui) { RunLanTest(session, setup, sim.address, ui); });
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void BM_LanTestAgainstCapture(benchmark::State& state) {
    RunningSim sim = StartSimOnUniqueAddress();
    const std::string dir = MakeTempDir();
    if (!sim.Started() || dir.empty()) {
        state.SkipWithError("no simulator or no folder");
        return;
    }
    const std::string path = dir + "/bench.avi";
    const auto session = std::make_unique<CameraSession>();
    for (auto _ : state) {
        (void)LanTestRate(*session, sim, kFramesWarmUp);
        (void)CaptureRate(*session, sim, path, kFramesWarmUp);
        std::vector<double> lanTest;
        std::vector<double> capture;
        std::vector<double> lanTestCpu;
        std::vector<double> captureCpu;
        for (int round = 0; round < kRounds; ++round) {
            lanTest.push_back(LanTestRate(*session, sim, kFramesFast));
            lanTestCpu.push_back(s_lastCpuPerFrame);
            capture.push_back(CaptureRate(*session, sim, path, kFramesFast));
            captureCpu.push_back(s_lastCpuPerFrame);
            if (lanTest.back() > 0) {
                s_roundRatios.push_back(capture.back() / lanTest.back());
            }
        }
        s_lanTest = Median(lanTest);
        s_capture = Median(capture);
        s_lanTestCpu = Median(lanTestCpu);
        s_captureCpu = Median(captureCpu);
    }
    state.counters["lan_test_frames_per_s"] = s_lanTest;
    state.counters["capture_frames_per_s"] = s_capture;
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

void BM_CaptureAt5Mbit(benchmark::State& state) {
    SimOptions options;
    options.bytesPerSecond = kLimitBytesPerSecond;
    RunningSim sim = StartSimOnUniqueAddress(options);
    const std::string dir = MakeTempDir();
    if (!sim.Started() || dir.empty()) {
        state.SkipWithError("no simulator or no folder");
        return;
    }
    const auto session = std::make_unique<CameraSession>();
    for (auto _ : state) {
        s_captureLimited = CaptureRate(*session, sim, dir + "/bench.avi", kFramesLimited);
    }
    state.counters["frames_per_s"] = s_captureLimited;
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

// YUV10 with sound, Motion JPEG, for kDriftSeconds each.
void BM_AvDrift(benchmark::State& state) {
    const std::string dir = MakeTempDir();
    if (dir.empty()) {
        state.SkipWithError("no folder");
        return;
    }
    const std::string path = dir + "/drift.avi";
    const auto session = std::make_unique<CameraSession>();
    for (auto _ : state) {
        for (DriftRun& run : s_drift) {
            SimOptions options;
            options.bytesPerSecond = run.bytesPerSecond;
            RunningSim sim = StartSimOnUniqueAddress(options);
            if (!sim.Started()) {
                state.SkipWithError("no simulator");
                return;
            }
            CameraSetup setup = MakeCameraSetup(ColourMode::None, PictureKind::Yuv10, true);
            QuietUi ui(session->Stats(), 1 << 30, kDriftSeconds);
            RunCapture(
                *session, setup, sim.address, path,
                [] {
                    return std::optional(CompressorChoice{CompressorChoice::Kind::MotionJpeg, 75});
                },
                ui);
            run.wall = ui.Seconds();
            run.frames = session->Writer().VideoCount();
            run.video = StreamDuration(path, "v:0");
            run.audio = StreamDuration(path, "a:0");
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

}  // namespace

BENCHMARK(BM_AvDrift)->UseRealTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LanTestAgainstCapture)->UseRealTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaptureAt5Mbit)->UseRealTime()->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double limitMax = static_cast<double>(kLimitBytesPerSecond) / kBytesPerFrame;
    if (s_lanTest > 0) {
        std::printf(
            "capture %.1f frames a second against the LAN test's %.1f (medians of %d rounds): "
            "ratio %.3f (goal 0.9)\n",
            s_capture, s_lanTest, kRounds, s_capture / s_lanTest);
    }
    if (!s_roundRatios.empty()) {
        // Each round's two runs are next to each other in time; a wide spread here means the
        // machine was busy with something else and the figures above are rough.
        std::printf("each round's ratio:");
        for (const double ratio : s_roundRatios) {
            std::printf(" %.3f", ratio);
        }
        std::printf(" (median %.3f)\n", Median(s_roundRatios));
        std::printf("UI thread's processor time a frame: capture %.0f us, LAN test %.0f us\n",
                    s_captureCpu, s_lanTestCpu);
    }
    if (s_captureLimited > 0) {
        std::printf(
            "capture at 5 Mbit/s %.2f frames a second against the limit's %.2f: ratio %.3f "
            "(goal 0.95)\n",
            s_captureLimited, limitMax, s_captureLimited / limitMax);
    }
    for (const DriftRun& run : s_drift) {
        if (run.wall > 0 && run.video > 0 && run.audio > 0) {
            std::printf(
                "A/V drift %s: video %.3f s (%d frames), sound %.3f s over %.1f s: %.2f%% of the "
                "time (goal 2%%)\n",
                run.name, run.video, run.frames, run.audio, run.wall,
                100.0 * std::abs(run.video - run.audio) / run.wall);
        }
    }
    return 0;
}
