// Live viewers under load against a running Korvalis, for the soak and the connect-cycle test.
//
//   live_viewer_load soak --url URL --pid PID --record FILE [--readers N] [--silent N]
//       N reading viewers (15) and N viewers that subscribe to everything and then never read
//       (1), until Korvalis ends the run; each reading viewer's event-log lines must be one
//       contiguous run of the recording's, with the same times and bytes.
//   live_viewer_load cycles --url URL --pid PID --record FILE [--cycles N] [--lanes N]
//                           [--memory-kib K]
//       Two reading viewers stay while N viewers (1000; 4 lanes at a time) connect and leave,
//       many of them badly (reset or closed in the middle of a frame, bad JSON, a binary frame,
//       an oversized frame, garbage, half a handshake). Then Korvalis's threads and descriptors
//       must be no more than before the cycles and its resident memory (the floor of 15 samples)
//       within K KiB (3072) of where it was, the two viewers must have kept receiving throughout,
//       and Korvalis is ended with SIGTERM so that its recording can be compared with their
//       event-log lines.
// Prints its figures; exit status 1 when a check fails, 2 on a usage error.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <signal.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/integration/live/ProcessFigures.h"
#include "tests/integration/live/RawViewer.h"
#include "tests/integration/live/ReadingViewer.h"
#include "tests/integration/live/RecordedLog.h"

namespace {

constexpr const char* kLogTopic = "/events/log";
constexpr int kSliceMs = 2;

struct Options {
    std::string mode;
    QUrl url;
    pid_t pid = 0;
    std::string record;
    int readers = 15;
    int silent = 1;
    int cycles = 1000;
    int lanes = 4;
    long memoryKib = 3072;
};

// Runs the event loop until `done` holds or timeoutMs passed; whether it holds.
bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QEventLoop loop;
        QTimer::singleShot(kSliceMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// What went wrong, from any thread; the first 20 are printed.
class Failures {
public:
    void Add(const std::string& text) {
        if (m_count++ < 20) {
            std::printf("FAIL: %s\n", text.c_str());
            std::fflush(stdout);
        }
    }
    int Count() const { return m_count; }

private:
    std::atomic<int> m_count{0};
};

bool ParseOptions(int argc, char** argv, Options& options) {
    if (argc < 2) {
        return false;
    }
    options.mode = argv[1];
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const char* value = argv[i + 1];
        if (name == "--url") {
            options.url = QUrl(QString::fromUtf8(value));
        } else if (name == "--pid") {
            options.pid = static_cast<pid_t>(std::atol(value));
        } else if (name == "--record") {
            options.record = value;
        } else if (name == "--readers") {
            options.readers = std::atoi(value);
        } else if (name == "--silent") {
            options.silent = std::atoi(value);
        } else if (name == "--cycles") {
            options.cycles = std::atoi(value);
        } else if (name == "--lanes") {
            options.lanes = std::max(1, std::atoi(value));
        } else if (name == "--memory-kib") {
            options.memoryKib = std::atol(value);
        } else {
            return false;
        }
    }
    return (options.mode == "soak" || options.mode == "cycles") && options.url.isValid() &&
           options.url.port() > 0 && options.pid > 0 && !options.record.empty();
}

// Opens the reading viewers and waits until each has subscribed.
std::vector<std::unique_ptr<ReadingViewer>> OpenReaders(const QUrl& url, int count,
                                                        Failures& failures) {
    std::vector<std::unique_ptr<ReadingViewer>> readers;
    for (int i = 0; i < count; ++i) {
        readers.push_back(std::make_unique<ReadingViewer>(url));
        readers.back()->Open();
    }
    const bool subscribed = WaitFor(
        [&] {
            for (const auto& reader : readers) {
                if (!reader->Subscribed()) {
                    return false;
                }
            }
            return true;
        },
        20000);
    if (!subscribed) {
        failures.Add("not every reading viewer was advertised the channels within 20 s");
    }
    return readers;
}

// Waits until Korvalis has ended and closed every reader.
void WaitForTheEnd(pid_t pid, const std::vector<std::unique_ptr<ReadingViewer>>& readers,
                   int timeoutMs, Failures& failures) {
    const bool ended = WaitFor(
        [&] {
            for (const auto& reader : readers) {
                if (!reader->Disconnected()) {
                    return false;
                }
            }
            return ProcessEnded(pid);
        },
        timeoutMs);
    if (!ended) {
        failures.Add("Korvalis did not end and close its viewers in time");
    }
}

// Each reader's event-log lines against the recording's.
void CompareWithRecording(const std::string& record,
                          const std::vector<std::unique_ptr<ReadingViewer>>& readers,
                          Failures& failures) {
    std::vector<LogEntry> recorded;
    std::string error;
    if (!ReadRecordedTopic(record, kLogTopic, recorded, error)) {
        failures.Add(error);
        return;
    }
    for (std::size_t i = 0; i < readers.size(); ++i) {
        const ReadingViewer& reader = *readers[i];
        const std::vector<LogEntry>& seen = reader.LogLines();
        const long start = ContiguousRunStart(recorded, seen);
        const std::string where =
            start < 0 ? "not one run of the recording's " + std::to_string(recorded.size())
                      : std::to_string(start) + ".." +
                            std::to_string(start + static_cast<long>(seen.size()) - 1) +
                            " of the recording's " + std::to_string(recorded.size());
        std::printf("viewer %zu: %lld messages, %.1f MB, %zu event-log lines (%s), %d warnings\n",
                    i + 1, static_cast<long long>(reader.Messages()),
                    static_cast<double>(reader.Bytes()) / 1e6, seen.size(), where.c_str(),
                    reader.WarningStatuses());
        if (seen.empty()) {
            failures.Add("viewer " + std::to_string(i + 1) + " received no event-log line");
        } else if (start < 0) {
            failures.Add("viewer " + std::to_string(i + 1) +
                         "'s event-log lines are not one run of the recording's (lost, "
                         "reordered or changed)");
        }
        if (reader.BadFrames() > 0) {
            failures.Add("viewer " + std::to_string(i + 1) + " received " +
                         std::to_string(reader.BadFrames()) + " malformed message-data frames");
        }
    }
}

int RunSoak(const Options& options) {
    Failures failures;
    std::vector<std::unique_ptr<RawViewer>> silent;
    for (int i = 0; i < options.silent; ++i) {
        silent.push_back(std::make_unique<RawViewer>(options.url.host(),
                                                     static_cast<quint16>(options.url.port())));
        RawViewer& viewer = *silent.back();
        viewer.Open();
        if (!WaitFor([&] { return !viewer.ChannelIds().empty() || viewer.Disconnected(); },
                     20000) ||
            viewer.ChannelIds().empty()) {
            failures.Add("a silent viewer was not advertised the channels");
            continue;
        }
        viewer.SubscribeToAll();
        viewer.StopReading();
    }
    auto readers = OpenReaders(options.url, options.readers, failures);
    std::printf("%d reading viewers and %d that never read, subscribed to every channel\n",
                options.readers, options.silent);
    std::fflush(stdout);
    QElapsedTimer watched;
    watched.start();
    // Korvalis's run ends on its own (--quit-after); a generous bound beyond it.
    WaitForTheEnd(options.pid, readers, 15 * 60 * 1000, failures);
    const double seconds = static_cast<double>(watched.elapsed()) / 1000.0;
    CompareWithRecording(options.record, readers, failures);
    qint64 fewest = -1;
    for (const auto& reader : readers) {
        fewest = fewest < 0 ? reader->Bytes() : std::min(fewest, reader->Bytes());
    }
    std::printf("each reading viewer received at least %.0f bytes a second over %.1f s\n",
                static_cast<double>(std::max<qint64>(fewest, 0)) / seconds, seconds);
    std::printf("%s\n", failures.Count() == 0 ? "live soak viewers: all good"
                                              : "live soak viewers: FAILED");
    return failures.Count() == 0 ? 0 : 1;
}

enum class Cycle {
    CleanClose,
    ResetMidMessage,
    CloseMidMessage,
    CutOwnFrame,
    BadJson,
    BinaryFrame,
    OversizedFrame,
    Garbage,
    HalfHandshake,
    Count
};

const char* const kCycleNames[] = {"clean close",     "reset mid-message", "close mid-message",
                                   "own frame cut",   "bad JSON",          "binary frame",
                                   "oversized frame", "garbage bytes",     "half handshake"};

QByteArray RandomBytes(int count) {
    QByteArray bytes(count, '\0');
    for (auto& byte : bytes) {
        byte = static_cast<char>(QRandomGenerator::global()->bounded(256));
    }
    return bytes;
}

struct CycleTally {
    std::atomic<int> done[static_cast<int>(Cycle::Count)] = {};
    std::atomic<int> midFrame{0};  // cuts that fell inside a frame the server was sending
};

// One viewer's visit; what went wrong goes to `failures`.
void RunCycle(const QUrl& url, Cycle kind, CycleTally& tally, Failures& failures) {
    RawViewer viewer(url.host(), static_cast<quint16>(url.port()));
    const std::string name = kCycleNames[static_cast<int>(kind)];
    ++tally.done[static_cast<int>(kind)];
    if (kind == Cycle::HalfHandshake) {
        viewer.OpenHalfway();
        WaitFor([&] { return viewer.Connected() || viewer.Disconnected(); }, 5000);
        viewer.Close();
        WaitFor([&] { return viewer.Disconnected(); }, 2000);
        viewer.Reset();
        return;
    }
    viewer.Open();
    if (!WaitFor([&] { return !viewer.ChannelIds().empty() || viewer.Disconnected(); }, 5000) ||
        viewer.ChannelIds().empty()) {
        failures.Add(name + ": no advertisement within 5 s" +
                     (viewer.Refused() ? " (the handshake was refused)" : ""));
        viewer.Reset();
        return;
    }
    switch (kind) {
        case Cycle::CleanClose:
            viewer.SubscribeToAll();
            WaitFor([&] { return viewer.BinaryFrames() > 0 || viewer.Disconnected(); }, 3000);
            viewer.SendFrame(8, QByteArray("\x03\xe8", 2), 2);  // close, 1000
            if (!WaitFor([&] { return viewer.Disconnected(); }, 3000)) {
                failures.Add(name + ": the server did not end the connection after a close");
            }
            break;
        case Cycle::ResetMidMessage:
        case Cycle::CloseMidMessage:
            viewer.SubscribeToAll();
            WaitFor([&] { return viewer.MidFrame() || viewer.Disconnected(); }, 3000);
            tally.midFrame += viewer.MidFrame() ? 1 : 0;
            if (kind == Cycle::ResetMidMessage) {
                viewer.Reset();
            } else {
                viewer.Close();
                WaitFor([&] { return viewer.Disconnected(); }, 2000);
            }
            break;
        case Cycle::CutOwnFrame:
            viewer.SendFrame(1, QByteArray(R"({"op":"subscribe","subscriptions":[)"), 400);
            viewer.Close();
            WaitFor([&] { return viewer.Disconnected(); }, 2000);
            break;
        case Cycle::BadJson:
            viewer.SendText(R"({"op":"subscribe","subscriptions":[{"id":)");
            if (!WaitFor([&] { return viewer.StatusTexts() > 0 || viewer.Disconnected(); }, 3000) ||
                viewer.Disconnected()) {
                failures.Add(name + ": no error status, or the connection ended");
            }
            viewer.Close();
            break;
        case Cycle::BinaryFrame:
            viewer.SendFrame(2, RandomBytes(64), 64);
            WaitFor([&] { return viewer.StatusTexts() > 0 || viewer.Disconnected(); }, 3000);
            viewer.Close();
            break;
        case Cycle::OversizedFrame: {
            QByteArray text = R"({"op":"subscribe","subscriptions":[],"padding":")";
            text.append(QByteArray(100 * 1024, 'x')).append("\"}");
            viewer.SendText(text);
            if (!WaitFor([&] { return viewer.Disconnected(); }, 5000)) {
                failures.Add(name + ": the server kept the connection");
            }
            break;
        }
        case Cycle::Garbage: {
            // An unmasked final frame with a reserved opcode, then noise.
            viewer.SendRaw(QByteArray("\x8f\x10", 2) + RandomBytes(62));
            if (!WaitFor([&] { return viewer.Disconnected(); }, 5000)) {
                failures.Add(name + ": the server kept the connection");
            }
            break;
        }
        case Cycle::HalfHandshake:
        case Cycle::Count:
            break;
    }
    viewer.Reset();
}

void PrintFigures(const char* when, const ProcessFigures& figures) {
    std::printf("Korvalis %s: %d threads, %d descriptors, resident %ld KiB (floor)\n", when,
                figures.threads, figures.descriptors, figures.residentKib);
}

// The figures once the connections the cycles left have closed on Korvalis's side too. Resident
// memory swings by a few MiB as pictures pass through the viewers' buffers, so it is the floor
// of 15 samples over 3 s: memory that leaked raises the floor.
ProcessFigures SettledFigures(pid_t pid, int mostDescriptors) {
    ProcessFigures figures = ReadProcessFigures(pid);
    QElapsedTimer timer;
    timer.start();
    while (figures.read && figures.descriptors > mostDescriptors && timer.elapsed() < 10000) {
        WaitFor([] { return false; }, 200);
        figures = ReadProcessFigures(pid);
    }
    for (int i = 0; i < 15 && figures.read; ++i) {
        WaitFor([] { return false; }, 200);
        const ProcessFigures sample = ReadProcessFigures(pid);
        figures.read = sample.read;
        figures.residentKib = std::min(figures.residentKib, sample.residentKib);
    }
    return figures;
}

int RunCycles(const Options& options) {
    Failures failures;
    auto readers = OpenReaders(options.url, 2, failures);
    if (!WaitFor([&] { return readers[0]->Messages() > 0 && readers[1]->Messages() > 0; }, 20000)) {
        failures.Add("the two staying viewers received nothing within 20 s");
    }
    const int kinds = static_cast<int>(Cycle::Count);
    CycleTally tally;
    // A round of every kind first, so that whatever Korvalis makes once is there before the
    // figures are taken.
    for (int i = 0; i < 12 * kinds; ++i) {
        RunCycle(options.url, static_cast<Cycle>(i % kinds), tally, failures);
    }
    const ProcessFigures before =
        SettledFigures(options.pid, ReadProcessFigures(options.pid).descriptors);
    PrintFigures("before the cycles", before);

    // Viewers visit from several threads at once, each with an event loop of its own, while
    // this thread's event loop serves the two staying viewers.
    constexpr int kCheckpoints = 4;
    std::vector<qint64> counts[2];
    std::atomic<int> next{0};
    std::atomic<int> completed{0};
    std::vector<std::unique_ptr<QThread>> lanes;
    QElapsedTimer timer;
    timer.start();
    for (int lane = 0; lane < options.lanes; ++lane) {
        lanes.emplace_back(QThread::create([&] {
            for (int i = next++; i < options.cycles; i = next++) {
                RunCycle(options.url, static_cast<Cycle>(i % kinds), tally, failures);
                ++completed;
            }
        }));
        lanes.back()->start();
    }
    for (int checkpoint = 1; checkpoint <= kCheckpoints; ++checkpoint) {
        counts[0].push_back(readers[0]->Messages());
        counts[1].push_back(readers[1]->Messages());
        WaitFor([&] { return completed >= options.cycles * checkpoint / kCheckpoints; },
                60 * 60 * 1000);
    }
    for (const auto& lane : lanes) {
        lane->wait();
    }
    // The last stretch must bring messages too.
    WaitFor(
        [&] {
            return readers[0]->Messages() > counts[0].back() &&
                   readers[1]->Messages() > counts[1].back();
        },
        5000);
    counts[0].push_back(readers[0]->Messages());
    counts[1].push_back(readers[1]->Messages());
    std::printf("%d cycles in %.1f s:", options.cycles,
                static_cast<double>(timer.elapsed()) / 1000.0);
    for (int k = 0; k < kinds; ++k) {
        std::printf(" %s %d;", kCycleNames[k], tally.done[k].load());
    }
    std::printf(" cuts inside a frame being sent: %d\n", tally.midFrame.load());

    const ProcessFigures after = SettledFigures(options.pid, before.descriptors);
    PrintFigures("after the cycles", after);
    if (!before.read || !after.read) {
        failures.Add("Korvalis's figures could not be read (did it end?)");
    } else {
        if (after.threads > before.threads) {
            failures.Add("Korvalis's threads grew from " + std::to_string(before.threads) + " to " +
                         std::to_string(after.threads));
        }
        if (after.descriptors > before.descriptors) {
            failures.Add("Korvalis's open descriptors grew from " +
                         std::to_string(before.descriptors) + " to " +
                         std::to_string(after.descriptors));
        }
        if (after.residentKib - before.residentKib > options.memoryKib) {
            failures.Add("Korvalis's resident memory grew by " +
                         std::to_string(after.residentKib - before.residentKib) + " KiB (bound " +
                         std::to_string(options.memoryKib) + " KiB)");
        }
    }
    for (std::size_t r = 0; r < 2; ++r) {
        std::printf("staying viewer %zu's messages at each quarter:", r + 1);
        for (std::size_t c = 0; c < counts[r].size(); ++c) {
            std::printf(" %lld", static_cast<long long>(counts[r][c]));
            if (c > 0 && counts[r][c] <= counts[r][c - 1]) {
                failures.Add("staying viewer " + std::to_string(r + 1) +
                             " received nothing in a quarter of the cycles");
            }
        }
        std::printf("\n");
        if (readers[r]->Disconnected()) {
            failures.Add("staying viewer " + std::to_string(r + 1) + " lost its connection");
        }
    }
    ::kill(options.pid, SIGTERM);
    WaitForTheEnd(options.pid, readers, 60000, failures);
    CompareWithRecording(options.record, readers, failures);
    std::printf("%s\n", failures.Count() == 0 ? "live connect cycles: all good"
                                              : "live connect cycles: FAILED");
    return failures.Count() == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(
            stderr,
            "usage: live_viewer_load soak|cycles --url ws://HOST:PORT --pid PID "
            "--record FILE [--readers N] [--silent N] [--cycles N] [--lanes N] [--memory-kib K]\n");
        return 2;
    }
    return options.mode == "soak" ? RunSoak(options) : RunCycles(options);
}
