// Decoder speed beside references measured in the same run: DecodeYuv10 against a memcpy of
// one frame and against the straightforward rule; DecodeJpeg against a plain library decode.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "frames/JpegDecoder.h"
#include "frames/Yuv10.h"
#include "frames/Yuv10Kernels.h"
#include "tests/frames/JpegFixture.h"
#include "tests/frames/Yuv10Rule.h"

namespace {

// Filled once, on the first call, from a fixed seed, so each Yuv10 benchmark decodes the same
// bytes in every run and their times can be divided by one another.
const Yuv10Record& RandomRecord() {
    static const auto s_record = [] {
        auto record = std::make_unique<Yuv10Record>();
        std::mt19937 random(5);
        for (auto& byte : *record) {
            byte = static_cast<std::uint8_t>(random());
        }
        return record;
    }();
    return *s_record;
}

// A camera-like picture: smooth shading with some detail, at a usual camera quality.
const std::vector<std::uint8_t>& CameraJpeg() {
    // Encoded once and shared by both JPEG benchmarks, so their ratio compares decoders on
    // identical input and never includes the encoding.
    static const std::vector<std::uint8_t> s_jpeg = [] {
        JpegPicture picture;
        picture.quality = 80;
        picture.paint = [](int x, int y, std::uint8_t* rgb) {
            // Sums above 255 wrap in the cast: x = 300, y = 0 gives 44, so the red ramp restarts
            // with a sharp edge.
            rgb[0] = static_cast<std::uint8_t>(x + y / 2);
            // Squares of 8 by 8 pixels alternate between 120 and 180: x = 7, y = 0 gives 120 and x
            // = 8, y = 0 gives 180.
            rgb[1] = static_cast<std::uint8_t>(120 + ((x / 8 + y / 8) % 2) * 60);
            rgb[2] = static_cast<std::uint8_t>(255 - y - (x * y) % 17);
        };
        return EncodeJpeg(picture);
    }();
    return s_jpeg;
}

void MemcpyFrame(benchmark::State& state) {
    auto from = std::make_unique<FrameBuffer>();
    auto to = std::make_unique<FrameBuffer>();
    from->fill(1);
    for (auto _ : state) {
        // Lets the source pointer escape. Together with ClobberMemory below, the compiler must
        // then assume the source may have changed and cannot move the copy out of the loop.
        benchmark::DoNotOptimize(from->data());
        std::memcpy(to->data(), from->data(), kFrameBytes);
        benchmark::ClobberMemory();
    }
}

using Yuv10Decode = void (*)(FrameBuffer&, const std::uint8_t*);

// The decoder comes in as a pointer, so DecodeYuv10 and the single kernels run through the same
// loop and call, and differ only in the decoding. The frame is allocated before the loop, which
// keeps allocation out of the timing.
void DecodeYuv10Repeatedly(benchmark::State& state, Yuv10Decode decode) {
    auto frame = std::make_unique<FrameBuffer>();
    for (auto _ : state) {
        decode(*frame, RandomRecord().data());
        benchmark::ClobberMemory();
    }
}

// Every kernel this processor runs, beside the one DecodeYuv10 picks.
struct Yuv10KernelBench {
    // Serves both as the registered benchmark name and as the key under which main looks up the
    // time.
    const char* name;
    Yuv10Decode decode;
    // False keeps main from registering the kernel, since running instructions the processor lacks
    // would end the program.
    bool available;
};

std::vector<Yuv10KernelBench> Yuv10Kernels() {
    return {{"Yuv10Avx2", DecodeYuv10ByAvx2, Yuv10Avx2KernelAvailable()},
            {"Yuv10Ssse3", DecodeYuv10BySsse3, Yuv10Ssse3KernelAvailable()},
            {"Yuv10Table", DecodeYuv10ByTable, true}};
}

void Yuv10ByRule(benchmark::State& state) {
    auto frame = std::make_unique<FrameBuffer>();
    for (auto _ : state) {
        DecodeYuv10ByRule(*frame, RandomRecord().data());
        benchmark::ClobberMemory();
    }
}

void JpegDecoder(benchmark::State& state) {
    auto frame = std::make_unique<FrameBuffer>();
    const auto& jpeg = CameraJpeg();
    for (auto _ : state) {
        // A failed decode marks the run as an error, which the reporter leaves out; Time then
        // returns 0 and main prints no JPEG ratio.
        if (!DecodeJpeg(jpeg.data(), static_cast<int>(jpeg.size()), *frame)) {
            state.SkipWithError("DecodeJpeg failed");
            break;
        }
        benchmark::ClobberMemory();
    }
}

// The library on its own: its memory source, RGB scanlines straight into one buffer.
void JpegPlainLibrary(benchmark::State& state) {
    const auto& jpeg = CameraJpeg();
    std::vector<std::uint8_t> rgb(kFrameBytes);
    for (auto _ : state) {
        jpeg_decompress_struct decompressor{};
        jpeg_error_mgr errors{};
        // The error manager must be in place before the decompressor is created, since creation
        // can already report errors. The standard one prints a message and exits the process on a
        // fatal error, so the calls below return no failure to handle.
        decompressor.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&decompressor);
        jpeg_mem_src(&decompressor, jpeg.data(), jpeg.size());
        jpeg_read_header(&decompressor, TRUE);
        jpeg_start_decompress(&decompressor);
        // jpeg_read_scanlines advances output_scanline, which both ends the loop and selects the
        // next row's place in the buffer. All rows must be read before jpeg_finish_decompress,
        // which treats an early call as an error.
        while (decompressor.output_scanline < decompressor.output_height) {
            JSAMPROW row[1] = {rgb.data() + decompressor.output_scanline * kFrameRowBytes};
            jpeg_read_scanlines(&decompressor, row, 1);
        }
        jpeg_finish_decompress(&decompressor);
        jpeg_destroy_decompress(&decompressor);
        benchmark::ClobberMemory();
    }
}

// Keeps each benchmark's time per iteration while printing as usual. With
// --benchmark_repetitions the median of the repetitions is kept (it comes after them), which
// steadies the ratios on a busy machine.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if ((run.run_type == Run::RT_Iteration || median) && !run.error_occurred) {
                // The key is the function name without any repetition suffix, so later repetitions
                // and finally the median overwrite the same entry.
                m_seconds[run.run_name.function_name] =
                    run.GetAdjustedRealTime();  // in the run's time unit, the same for all
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Returns 0 for a benchmark that was filtered out, not registered or failed; callers check for
    // that before dividing.
    [[nodiscard]] double Time(const std::string& name) const {
        const auto found = m_seconds.find(name);
        return found == m_seconds.end() ? 0.0 : found->second;
    }

private:
    std::map<std::string, double> m_seconds;
};

void PrintRatio(const char* text, double ratio, const char* goal, bool met) {
    std::printf("ratio %-42s %7.2f  (goal %s: %s)\n", text, ratio, goal, met ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("MemcpyFrame", MemcpyFrame)->Unit(benchmark::kMicrosecond);
    // The argument after the function is handed to DecodeYuv10Repeatedly behind the state.
    benchmark::RegisterBenchmark("Yuv10Fast", DecodeYuv10Repeatedly, DecodeYuv10)
        ->Unit(benchmark::kMicrosecond);
    for (const Yuv10KernelBench& kernel : Yuv10Kernels()) {
        if (kernel.available) {
            benchmark::RegisterBenchmark(kernel.name, DecodeYuv10Repeatedly, kernel.decode)
                ->Unit(benchmark::kMicrosecond);
        }
    }
    benchmark::RegisterBenchmark("Yuv10ByRule", Yuv10ByRule)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("JpegDecoder", JpegDecoder)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("JpegPlainLibrary", JpegPlainLibrary)
        ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const double memcpyTime = reporter.Time("MemcpyFrame");
    const double fast = reporter.Time("Yuv10Fast");
    const double rule = reporter.Time("Yuv10ByRule");
    const double jpeg = reporter.Time("JpegDecoder");
    const double plain = reporter.Time("JpegPlainLibrary");
    std::printf("\n");
    if (memcpyTime > 0 && fast > 0) {
        // AVX2 takes twice the bytes a step of SSSE3, so the wide kernel has the tighter goal.
        const bool wide = Yuv10Avx2KernelAvailable();
        const std::string text =
            std::string("DecodeYuv10 (") + Yuv10ChosenKernelName() + ") / memcpy of one frame";
        // The goal depends on the kernel: 40 us against a 4 us memcpy is a ratio of 10, which
        // meets 12 but misses 8.
        PrintRatio(text.c_str(), fast / memcpyTime, wide ? "<= 8" : "<= 12",
                   fast / memcpyTime <= (wide ? 8.0 : 12.0));
        for (const Yuv10KernelBench& kernel : Yuv10Kernels()) {
            const double time = reporter.Time(kernel.name);
            // Kernels this processor cannot run were never registered, so their time is 0 and they
            // get no line.
            if (time > 0) {
                std::printf("ratio %-42s %7.2f\n",
                            (std::string(kernel.name) + " / memcpy of one frame").c_str(),
                            time / memcpyTime);
            }
        }
    }
    // Here the slower reference is on top, so larger is better: 600 us by the rule against 30 us
    // gives 20, which meets the goal.
    if (rule > 0 && fast > 0) {
        PrintRatio("straightforward rule / DecodeYuv10", rule / fast, ">= 15", rule / fast >= 15.0);
    }
    if (plain > 0 && jpeg > 0) {
        PrintRatio("DecodeJpeg / plain library decode", jpeg / plain, "<= 1.15",
                   jpeg / plain <= 1.15);
    }
    benchmark::Shutdown();
    return 0;
}
