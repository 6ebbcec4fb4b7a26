// RobotLink's exchange rate and client CPU time per exchange, beside a bare blocking-socket
// client doing the same 1-byte request and length-framed reply against the same simulator;
// and the link's CPU use while it waits for a reply the simulator holds back for 50 ms.
// The two clients take turns in rounds; each round's pair is compared, and the summary is the
// median of the rounds, so that the moments of a busy machine hit both alike.

#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "link/Protocol.h"
#include "link/RobotLink.h"
#include "robotsim/RobotSim.h"

namespace {

constexpr std::uint8_t kLocalhost[4] = {127, 0, 0, 1};
constexpr std::uint8_t kExchangeCommand = Command::VoiceDict;  // 80-byte reply
constexpr int kDelayedReplyMs = 50;
constexpr double kRateGoal = 0.97;           // of the reference's exchanges per second
constexpr double kCpuGoal = 1.10;            // of the reference's CPU time per exchange
constexpr double kWaitingCpuGoal = 0.01;     // CPU seconds per wall second
constexpr double kShortestCountedRun = 0.2;  // seconds

std::unique_ptr<RobotSim> s_sim;

double Now(clockid_t clock) {
    timespec now{};
    ::clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Wall and client-thread CPU time over one timed loop.
class Meter {
public:
    Meter() : m_wall(Now(CLOCK_MONOTONIC)), m_cpu(Now(CLOCK_THREAD_CPUTIME_ID)) {}
    [[nodiscard]] double WallSeconds() const { return Now(CLOCK_MONOTONIC) - m_wall; }
    [[nodiscard]] double CpuSeconds() const { return Now(CLOCK_THREAD_CPUTIME_ID) - m_cpu; }

private:
    double m_wall;
    double m_cpu;
};

double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Sample {
    double exchangesPerSecond = 0;
    double cpuPerExchange = 0;  // seconds
    double cpuPerWallSecond = 0;
};

// The full-length runs of one benchmark (Google Benchmark also makes short trial runs, which
// are left out), and the last of each round.
struct Runs {
    std::vector<Sample> samples;
    std::map<std::int64_t, Sample> byRound;

    void Add(std::int64_t round, std::int64_t exchanges, double wall, double cpu) {
        if (wall < kShortestCountedRun || exchanges <= 0) {
            return;
        }
        const Sample sample{static_cast<double>(exchanges) / wall,
                            cpu / static_cast<double>(exchanges), cpu / wall};
        samples.push_back(sample);
        byRound[round] = sample;
    }
    [[nodiscard]] double Median(double Sample::*figure) const {
        std::vector<double> values;
        for (const Sample& sample : samples) {
            values.push_back(sample.*figure);
        }
        return ::Median(values);
    }
    // The median over the rounds both have of this run's figure against the other's.
    [[nodiscard]] double MedianRatio(const Runs& other, double Sample::*figure) const {
        std::vector<double> ratios;
        for (const auto& [round, sample] : byRound) {
            const auto match = other.byRound.find(round);
            if (match != other.byRound.end() && match->second.*figure > 0) {
                ratios.push_back(sample.*figure / (match->second.*figure));
            }
        }
        return ::Median(ratios);
    }
};
Runs s_reference;
Runs s_link;
Runs s_waiting;

void Report(benchmark::State& state, std::int64_t exchanges, double wall, double cpu, Runs& runs) {
    state.counters["exchanges/s"] = static_cast<double>(exchanges) / wall;
    state.counters["client_cpu_us/exchange"] = cpu / static_cast<double>(exchanges) * 1e6;
    state.counters["client_cpu_s/wall_s"] = cpu / wall;
    runs.Add(state.range(0), exchanges, wall, cpu);
}

// The reference: a plain blocking TCP client with no time-outs, no clean-up and no polling.
int ConnectBare() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(s_sim->Port());
    std::copy(kLocalhost, kLocalhost + 4, reinterpret_cast<std::uint8_t*>(&peer.sin_addr));
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
        ::close(fd);
        return -1;
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

bool BareExchange(int fd, std::uint8_t* buffer, int maxLength) {
    const std::uint8_t command = kExchangeCommand;
    if (::send(fd, &command, 1, MSG_NOSIGNAL) != 1) {
        return false;
    }
    std::uint8_t word[kLengthWordBytes];
    if (::recv(fd, word, sizeof word, MSG_WAITALL) != kLengthWordBytes) {
        return false;
    }
    const auto length = static_cast<std::int32_t>(ReadLe32(word));
    if (length <= 0 || length > maxLength) {
        return length == 0;
    }
    return ::recv(fd, buffer, static_cast<std::size_t>(length), MSG_WAITALL) == length;
}

void BM_BareSocketExchange(benchmark::State& state) {
    const int fd = ConnectBare();
    if (fd < 0) {
        state.SkipWithError("cannot connect to the simulator");
        return;
    }
    std::uint8_t buffer[kVoiceDictBytes];
    std::int64_t exchanges = 0;
    const Meter meter;
    for (auto _ : state) {
        if (!BareExchange(fd, buffer, kVoiceDictBytes)) {
            state.SkipWithError("exchange failed");
            break;
        }
        ++exchanges;
    }
    const double wall = meter.WallSeconds();
    const double cpu = meter.CpuSeconds();
    ::close(fd);
    Report(state, exchanges, wall, cpu, s_reference);
}

// Connects a link to the simulator; false (and the benchmark skipped) when it cannot.
bool ConnectLink(benchmark::State& state, RobotLink& link) {
    if (!link.Connect(kLocalhost, s_sim->Port())) {
        state.SkipWithError("cannot connect to the simulator");
        return false;
    }
    return true;
}

// The benchmark's loop of RobotLink exchanges; the number that succeeded.
std::int64_t RunLinkExchanges(benchmark::State& state, RobotLink& link) {
    std::uint8_t buffer[kVoiceDictBytes];
    std::int64_t exchanges = 0;
    for (auto _ : state) {
        if (link.Request(kExchangeCommand, buffer, kVoiceDictBytes, kVoiceDictBytes) < 0) {
            state.SkipWithError("exchange failed");
            break;
        }
        ++exchanges;
    }
    return exchanges;
}

void BM_RobotLinkExchange(benchmark::State& state) {
    RobotLink link;
    if (!ConnectLink(state, link)) {
        return;
    }
    const Meter meter;
    const std::int64_t exchanges = RunLinkExchanges(state, link);
    Report(state, exchanges, meter.WallSeconds(), meter.CpuSeconds(), s_link);
}

void BM_RobotLinkWaitingForDelayedReply(benchmark::State& state) {
    CommandFault late;
    late.delayMs = kDelayedReplyMs;
    s_sim->SetFault(kExchangeCommand, late);
    RobotLink link;
    if (!ConnectLink(state, link)) {
        return;
    }
    const Meter meter;
    const std::int64_t exchanges = RunLinkExchanges(state, link);
    const double wall = meter.WallSeconds();
    const double cpu = meter.CpuSeconds();
    link.Close();
    s_sim->ClearFaults();
    Report(state, exchanges, wall, cpu, s_waiting);
}

// Many short runs, the reference and the link taking turns, so that both share the same
// moments of a busy machine.
constexpr int kRounds = 15;
constexpr double kRunSeconds = 0.3;

void RegisterBenchmarks() {
    for (int round = 1; round <= kRounds; ++round) {
        benchmark::RegisterBenchmark("BM_BareSocketExchange", BM_BareSocketExchange)
            ->ArgName("round")
            ->Arg(round)
            ->UseRealTime()
            ->MinTime(kRunSeconds);
        benchmark::RegisterBenchmark("BM_RobotLinkExchange", BM_RobotLinkExchange)
            ->ArgName("round")
            ->Arg(round)
            ->UseRealTime()
            ->MinTime(kRunSeconds);
    }
    benchmark::RegisterBenchmark("BM_RobotLinkWaitingForDelayedReply",
                                 BM_RobotLinkWaitingForDelayedReply)
        ->ArgName("round")
        ->Arg(0)
        ->UseRealTime()
        ->Iterations(20)
        ->Repetitions(3);
}

const char* Verdict(bool met) {
    return met ? "met" : "MISSED";
}

void PrintSummary() {
    const double rateRatio = s_link.MedianRatio(s_reference, &Sample::exchangesPerSecond);
    const double cpuRatio = s_link.MedianRatio(s_reference, &Sample::cpuPerExchange);
    const double waiting = s_waiting.Median(&Sample::cpuPerWallSecond);
    std::printf(
        "\nReference: a bare blocking-socket client, same request (%u, %d-byte reply) and"
        " same simulator. Medians of %zu runs of RobotLink, %zu of the reference; ratios: the"
        " median of each round's pair.\n",
        kExchangeCommand, kVoiceDictBytes, s_link.samples.size(), s_reference.samples.size());
    std::printf(
        "Exchanges per second: RobotLink %.0f, reference %.0f, ratio %.3f (goal >= %.2f)"
        " %s\n",
        s_link.Median(&Sample::exchangesPerSecond), s_reference.Median(&Sample::exchangesPerSecond),
        rateRatio, kRateGoal, Verdict(rateRatio >= kRateGoal));
    std::printf(
        "Client CPU per exchange: RobotLink %.2f us, reference %.2f us, ratio %.3f"
        " (goal <= %.2f) %s\n",
        s_link.Median(&Sample::cpuPerExchange) * 1e6,
        s_reference.Median(&Sample::cpuPerExchange) * 1e6, cpuRatio, kCpuGoal,
        Verdict(cpuRatio > 0 && cpuRatio <= kCpuGoal));
    std::printf(
        "Client CPU while waiting for a %d ms reply: %.5f s per wall second (goal < %.2f)"
        " %s\n",
        kDelayedReplyMs, waiting, kWaitingCpuGoal, Verdict(waiting < kWaitingCpuGoal));
}

}  // namespace

int main(int argc, char** argv) {
    RegisterBenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    SimOptions options;
    options.bindAddress = "127.0.0.1";
    options.port = 0;
    s_sim = std::make_unique<RobotSim>(options);
    if (!s_sim->Start()) {
        std::fprintf(stderr, "link_bench: the simulator did not start\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary();
    s_sim.reset();
    return 0;
}
