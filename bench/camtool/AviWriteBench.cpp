// AviWriter's write throughput, full frames and Motion JPEG, against plain write() calls of
// the same picture bytes measured in the same run.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "avi/AviWriter.h"

namespace {

constexpr int kWidth = 268;  // the largest display: eight maps around the picture
constexpr int kHeight = 294;
// At 268 * 294 * 3 = 236,376 bytes a picture, the plain run writes about 236 MB into the temporary
// folder.
constexpr int kFramesPerRun = 1000;

// Set by RateCollector as results come in and read by main after the last run; 0 means that no
// rate was reported.
double s_plainFramesPerSecond = 0;
double s_fullFramesPerSecond = 0;
double s_motionJpegFramesPerSecond = 0;

std::string BenchFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/korva-avi-bench-XXXXXX";
    // mkdtemp fills in the X characters in place, so pattern then holds the real folder name; an
    // empty string reports failure.
    return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

std::vector<std::uint8_t> Picture() {
    std::vector<std::uint8_t> picture(static_cast<std::size_t>(kWidth * kHeight * 3));
    for (std::size_t i = 0; i < picture.size(); ++i) {
        // Column plus twice the row plus the colour byte, wrapped to 8 bits. Byte 810 is column 2
        // of row 1, first colour byte: 2 + 2 + 0 = 4.
        picture[i] = static_cast<std::uint8_t>((i / 3 % kWidth) + (i / (3 * kWidth)) * 2 + i % 3);
    }
    return picture;
}

void BM_PlainWrite(benchmark::State& state) {
    const std::string folder = BenchFolder();
    const std::vector<std::uint8_t> picture = Picture();
    const std::string path = folder + "/plain.raw";
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    for (auto _ : state) {
        // A short write counts as a failure too, since the rate assumes whole pictures.
        if (write(fd, picture.data(), picture.size()) != static_cast<ssize_t>(picture.size())) {
            state.SkipWithError("write failed");
            break;
        }
    }
    close(fd);
    std::filesystem::remove_all(folder);
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Only the WriteVideo loop is timed; creating and closing the recording stay outside it, as open
// and close do in BM_PlainWrite.
void WriteWith(benchmark::State& state, CompressorChoice::Kind kind) {
    const std::string folder = BenchFolder();
    const std::vector<std::uint8_t> picture = Picture();
    AviWriter writer;
    if (!writer.Create(folder + "/bench.avi", 610, kWidth, kHeight, false, [kind] {
            return std::optional(CompressorChoice{kind, 75});
        })) {
        // After this the loop below makes no pass, and control runs on to the clean-up.
        state.SkipWithError("create failed");
    }
    for (auto _ : state) {
        if (!writer.WriteVideo(picture.data())) {
            state.SkipWithError("write failed");
            break;
        }
    }
    if (!writer.Close()) {
        state.SkipWithError("the recording could not be closed");
    }
    std::filesystem::remove_all(folder);
    // kIsRate divides the count by the elapsed time, wall-clock time here because of UseRealTime:
    // 1000 frames in 2 s give 500.
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_FullFrames(benchmark::State& state) {
    WriteWith(state, CompressorChoice::Kind::FullFrames);
}

void BM_MotionJpeg(benchmark::State& state) {
    WriteWith(state, CompressorChoice::Kind::MotionJpeg);
}

// Keeps each benchmark's frames a second for the summary printed at the end.
class RateCollector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const auto found = run.counters.find("frames_per_s");
            // A run that ended in SkipWithError carries no counters, so its rate stays 0.
            if (found == run.counters.end()) {
                continue;
            }
            const double rate = found->second.value;
            const std::string name = run.benchmark_name();
            // Compares the beginning only, because the library appends the run's settings to the
            // registered name.
            if (name.rfind("BM_PlainWrite", 0) == 0) {
                s_plainFramesPerSecond = rate;
            } else if (name.rfind("BM_FullFrames", 0) == 0) {
                s_fullFramesPerSecond = rate;
            } else if (name.rfind("BM_MotionJpeg", 0) == 0) {
                s_motionJpegFramesPerSecond = rate;
            }
        }
        // The base class still prints the usual table.
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

// A fixed count makes all three write the same number of pictures, rather than letting the library
// choose one for each.
BENCHMARK(BM_PlainWrite)->UseRealTime()->Iterations(kFramesPerRun);
BENCHMARK(BM_FullFrames)->UseRealTime()->Iterations(kFramesPerRun);
BENCHMARK(BM_MotionJpeg)->UseRealTime()->Iterations(kFramesPerRun);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RateCollector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The plain rate is the divisor of both ratios, so without it, for instance when a filter
    // leaves that benchmark out, there is no summary. 450 full frames against 500 plain ones print
    // as ratio 0.900.
    if (s_plainFramesPerSecond > 0) {
        std::printf(
            "%dx%d frames a second: plain write() %.0f, full frames %.0f (ratio %.3f), "
            "Motion JPEG %.0f (ratio %.3f)\n",
            kWidth, kHeight, s_plainFramesPerSecond, s_fullFramesPerSecond,
            s_fullFramesPerSecond / s_plainFramesPerSecond, s_motionJpegFramesPerSecond,
            s_motionJpegFramesPerSecond / s_plainFramesPerSecond);
    }
    return 0;
}
