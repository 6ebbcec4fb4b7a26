// How long the user-interface thread stands still while Korvalis polls and while Lumivor
// captures, behind a slow link (40,000 bytes a second) and at full speed: an event-loop probe,
// a 5 ms timer, records how late it fires. Each run is a child process of its own (a fresh
// application and simulator on a loopback address of its own); this process prints the table.
// Beside the stall, each run measures the longest exchange with the robot that the programs'
// link threads made: Korvalis's longest tick, Lumivor's longest stretch of a command between
// two stop tests. Without the thread, the user-interface thread would have stood still that
// long. One more Korvalis run serves four live viewers, which read on a thread of their own.
//
//   ui_event_loop_bench            every run, the figures and the goal
//   ui_event_loop_bench --smoke    each program for a second at full speed
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QTimer>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "camtool/LumivorDlg.h"
#include "monitor/ui/KorvaDoc.h"
#include "monitor/ui/KorvaView.h"
#include "monitor/ui/KorvalisApp.h"
#include "monitor/ui/MainFrame.h"
#include "platform/EventLoopProbe.h"
#include "platform/InputState.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "tests/integration/live/ReadingViewerThread.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr double kStallGoalMs = 20.0;
constexpr std::int64_t kSlowLinkBytesPerSecond = 40000;
constexpr int kSlowRunSeconds = 8;  // a few of the slow link's ticks and passes
constexpr int kFastRunSeconds = 4;
constexpr int kSmokeRunSeconds = 1;
constexpr int kLiveViewers = 4;
constexpr char kResultTag[] = "probe:";

enum class Program { Korvalis, Lumivor };

struct Run {
    Program program;
    std::int64_t bytesPerSecond;  // 0: no limit
    int seconds;
    // Korvalis: viewers served live (subscribed to every channel, reading on a thread of their
    // own, as viewers in other processes would), polling every 100 ms.
    int liveViewers = 0;
};

// What a child reports on its last line of standard output.
struct Figures {
    double longestMs = 0;
    long long firings = 0;
    long long pictures = 0;
    double seconds = 0;
    int messages = 0;
    double stoppingMs = -1;        // Lumivor: from Escape until the command has ended; -1: none
    double robotWaitMs = 0;        // the longest exchange on the link thread
    long long viewerMessages = 0;  // what the live viewers received
};

const char* NameOf(Program program) {
    return program == Program::Korvalis ? "Korvalis" : "Lumivor";
}

void PrintFigures(const Figures& f) {
    std::printf(
        "%s longest_ms=%.2f firings=%lld pictures=%lld seconds=%.2f messages=%d "
        "stopping_ms=%.2f robot_wait_ms=%.2f viewer_messages=%lld\n",
        kResultTag, f.longestMs, f.firings, f.pictures, f.seconds, f.messages, f.stoppingMs,
        f.robotWaitMs, f.viewerMessages);
    std::fflush(stdout);
}

bool ParseFigures(const std::string& output, Figures& f) {
    const std::size_t at = output.rfind(kResultTag);
    if (at == std::string::npos) {
        return false;
    }
    return std::sscanf(output.c_str() + at,
                       "probe: longest_ms=%lf firings=%lld pictures=%lld seconds=%lf "
                       "messages=%d stopping_ms=%lf robot_wait_ms=%lf viewer_messages=%lld",
                       &f.longestMs, &f.firings, &f.pictures, &f.seconds, &f.messages,
                       &f.stoppingMs, &f.robotWaitMs, &f.viewerMessages) == 8;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Message boxes would wait for a user: their texts go to standard error and are counted.
int s_messages = 0;
void CountMessages() {
    SetMessageHandler([](const QString& text, MessageButtons buttons) {
        ++s_messages;
        std::fprintf(stderr, "ui_event_loop_bench: message: %s\n", text.toUtf8().constData());
        return buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
    });
}

// A loopback port nobody listens on now, for Korvalis's live viewers.
quint16 FreeLoopbackPort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) {
        return 0;
    }
    return probe.serverPort();
}

RunningSim StartSim(std::int64_t bytesPerSecond) {
    SimOptions options;
    options.bytesPerSecond = bytesPerSecond;
    return StartSimOnUniqueAddress(options);
}

// Korvalis as an unattended run starts it: connected at start, polling until --quit-after.
// The probe watches the event loop from its first turn on, while the program polls.
int MeasureKorvalis(const Run& run) {
    const RunningSim sim = StartSim(run.bytesPerSecond);
    if (!sim.Started()) {
        std::fprintf(stderr, "ui_event_loop_bench: the simulator did not start\n");
        return 1;
    }
    QApplication::setApplicationName(QStringLiteral("Korvalis"));
    CountMessages();
    Figures figures;
    {
        CKorvalisApp korvalis;
        QStringList arguments{QStringLiteral("--address"),
                              QString::fromStdString(DottedText(sim.address)),
                              QStringLiteral("--connect"), QStringLiteral("--quit-after"),
                              QString::number(run.seconds)};
        const quint16 livePort = run.liveViewers > 0 ? FreeLoopbackPort() : 0;
        if (run.liveViewers > 0) {
            arguments << QStringLiteral("--poll") << QStringLiteral("100")
                      << QStringLiteral("--live") << QStringLiteral("127.0.0.1:%1").arg(livePort);
        }
        if (!korvalis.InitInstance(arguments)) {
            std::fprintf(stderr, "ui_event_loop_bench: Korvalis did not start\n");
            return 1;
        }
        ReadingViewerThread viewers(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(livePort)),
                                    run.liveViewers);
        if (run.liveViewers > 0) {
            viewers.start();
        }
        EventLoopProbe probe;
        const auto start = std::chrono::steady_clock::now();
        if (!korvalis.QuitRequested()) {
            probe.Start();
            QApplication::exec();
            probe.Stop();
        }
        figures.seconds = SecondsSince(start);
        viewers.Stop();
        figures.viewerMessages = viewers.Messages();
        if (run.liveViewers > 0 && figures.viewerMessages == 0) {
            std::fprintf(stderr, "ui_event_loop_bench: the live viewers received nothing\n");
            return 1;
        }
        const CKorvaView* view = korvalis.MainFrame() ? korvalis.MainFrame()->View() : nullptr;
        figures.robotWaitMs = view ? view->Stats().longestTickMs : 0.0;
        korvalis.ExitInstance();
        figures.longestMs = probe.LongestLatenessMs();
        figures.firings = probe.Count();
    }
    figures.pictures = sim->Counts().pictures;
    figures.messages = s_messages;
    PrintFigures(figures);
    return 0;
}

template <typename T>
T* Control(QWidget& dialog, const char* id) {
    auto* control = dialog.findChild<T*>(id);
    if (control == nullptr) {
        std::fprintf(stderr, "ui_event_loop_bench: Lumivor has no control %s\n", id);
        std::exit(1);
    }
    return control;
}

// The compressor dialog opens inside the capture: Motion JPEG is chosen as soon as it is up.
void AnswerCompressorDialog(QObject* scope) {
    auto* answer = new QTimer(scope);
    QObject::connect(answer, &QTimer::timeout, scope, [answer] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || qobject_cast<QMessageBox*>(dialog) != nullptr) {
            return;
        }
        if (auto* jpeg = dialog->findChild<QRadioButton*>("motionJpeg")) {
            jpeg->setChecked(true);
        }
        dialog->accept();
        answer->stop();
    });
    answer->start(10);
}

void SendKey(QWidget& target, QEvent::Type type) {
    QKeyEvent event(type, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&target, &event);
}

// Lumivor's dialog as a user drives it: YUV10 pictures with the eight maps, sound, Motion
// JPEG, "Start Capture", and Escape held after the run's time. The probe watches from the
// click until Escape (the capture), then until the button handler returned (the stop, with
// its pause before the link closes).
int MeasureLumivor(const Run& run, const std::string& folder) {
    const RunningSim sim = StartSim(run.bytesPerSecond);
    if (!sim.Started()) {
        std::fprintf(stderr, "ui_event_loop_bench: the simulator did not start\n");
        return 1;
    }
    SetProfileName("Lumivor");
    SetMessageCaption("Lumivor");
    InputState::Install();
    CountMessages();
    Figures figures;
    {
        CLumivorDlg dialog;
        dialog.show();
        const char* addressIds[] = {"addressBox1", "addressBox2", "addressBox3", "addressBox4"};
        for (std::size_t i = 0; i < 4; ++i) {
            Control<QLineEdit>(dialog, addressIds[i])->setText(QString::number(sim.address[i]));
        }
        Control<QRadioButton>(dialog, "yuv10Kind")->setChecked(true);
        Control<QRadioButton>(dialog, "colourBorder")->setChecked(true);
        Control<QAbstractButton>(dialog, "audioCheck")->setChecked(true);
        const std::string file = folder + "/capture.avi";
        std::filesystem::remove(file);
        Control<QLineEdit>(dialog, "aviFileName")->setText(QString::fromStdString(file));

        EventLoopProbe probe;
        const auto start = std::chrono::steady_clock::now();
        QWidget stopKeyTarget;
        stopKeyTarget.show();
        AnswerCompressorDialog(&stopKeyTarget);
        QTimer::singleShot(run.seconds * 1000, &stopKeyTarget, [&] {
            probe.Stop();
            figures.seconds = SecondsSince(start);
            figures.longestMs = probe.LongestLatenessMs();
            figures.firings = probe.Count();
            probe.Start();
            SendKey(stopKeyTarget, QEvent::KeyPress);
        });

        probe.Start();
        Control<QPushButton>(dialog, "captureButton")->click();
        probe.Stop();
        SendKey(stopKeyTarget, QEvent::KeyRelease);
        if (figures.firings == 0) {
            std::fprintf(stderr, "ui_event_loop_bench: the capture ended before Escape\n");
            return 1;
        }
        figures.stoppingMs = probe.LongestLatenessMs();
        figures.robotWaitMs = dialog.LongestCommandStretchMs();
    }
    figures.pictures = sim->Counts().pictures;
    figures.messages = s_messages;
    PrintFigures(figures);
    return 0;
}

// Runs this program again with the arguments; its standard output, or empty on failure.
std::string RunChild(const std::vector<std::string>& arguments) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        return {};
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        std::vector<char*> argv;
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        ::execv("/proc/self/exe", argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::string output;
    char buffer[4096];
    ssize_t n = 0;
    while (pid > 0 && (n = ::read(out[0], buffer, sizeof buffer)) != 0) {
        if (n > 0) {
            output.append(buffer, static_cast<std::size_t>(n));
        } else if (errno != EINTR) {
            break;
        }
    }
    ::close(out[0]);
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return {};
    }
    return output;
}

std::string FormatMs(double ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", ms);
    return text;
}

std::string LinkText(const Run& run) {
    std::string text =
        run.bytesPerSecond == 0 ? "full speed" : std::to_string(run.bytesPerSecond) + " bytes/s";
    if (run.liveViewers > 0) {
        text += ", " + std::to_string(run.liveViewers) + " viewers";
    }
    return text;
}

// The children share a profile and home of their own, so no user's settings are touched.
void PrepareChildEnvironment(const std::string& folder) {
    ::setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    ::setenv("HOME", folder.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
}

int RunAll(const std::string& self, bool smoke) {
    const std::string folder = MakeTempDir();
    if (folder.empty()) {
        std::fprintf(stderr, "ui_event_loop_bench: no temporary folder\n");
        return 1;
    }
    PrepareChildEnvironment(folder);
    std::vector<Run> runs;
    for (const Program program : {Program::Korvalis, Program::Lumivor}) {
        if (!smoke) {
            runs.push_back({program, kSlowLinkBytesPerSecond, kSlowRunSeconds});
        }
        runs.push_back({program, 0, smoke ? kSmokeRunSeconds : kFastRunSeconds});
        if (program == Program::Korvalis && !smoke) {
            runs.push_back({program, 0, kFastRunSeconds, kLiveViewers});
        }
    }
    std::printf(
        "The user-interface thread's longest stall: how late a 5 ms timer on it fired at worst,\n"
        "while Korvalis polls (connected, every 200 ms) and while Lumivor captures (YUV10, eight\n"
        "maps, sound, Motion JPEG); \"stopping\" is from Escape until Lumivor's command "
        "ended.\n"
        "\"robot wait\" is the longest exchange with the robot on the link thread (Korvalis: a\n"
        "tick; Lumivor: a command's stretch between two stop tests), which the user-interface\n"
        "thread would have waited for without that thread. With \"viewers\", Korvalis polls every\n"
        "100 ms and serves that many live viewers subscribed to every channel.\n\n");
    std::printf("%-9s %-22s %8s %9s %8s %14s %14s %14s\n", "program", "link", "seconds", "pictures",
                "firings", "longest stall", "stopping", "robot wait");
    std::fflush(stdout);
    bool failed = false;
    double worst = 0;
    double worstRobotWait = 0;
    for (const Run& run : runs) {
        const std::string output =
            RunChild({self, "--run", NameOf(run.program), std::to_string(run.bytesPerSecond),
                      std::to_string(run.seconds), folder, std::to_string(run.liveViewers)});
        Figures f;
        if (!ParseFigures(output, f)) {
            std::printf("%-9s %-22s  the run failed\n", NameOf(run.program), LinkText(run).c_str());
            failed = true;
            continue;
        }
        // The stop's own wait counts too: the window must stay live until the command ended.
        worst = std::max({worst, f.longestMs, f.stoppingMs});
        worstRobotWait = std::max(worstRobotWait, f.robotWaitMs);
        const std::string stopping = f.stoppingMs < 0 ? "-" : FormatMs(f.stoppingMs);
        std::printf("%-9s %-22s %8.1f %9lld %8lld %14s %14s %14s%s\n", NameOf(run.program),
                    LinkText(run).c_str(), f.seconds, f.pictures, f.firings,
                    FormatMs(f.longestMs).c_str(), stopping.c_str(),
                    FormatMs(f.robotWaitMs).c_str(),
                    f.messages > 0 ? "  (with messages, see above)" : "");
        if (run.liveViewers > 0) {
            std::printf("%-9s %-22s the viewers received %lld messages\n", "", "",
                        f.viewerMessages);
        }
        std::fflush(stdout);
    }
    std::printf(
        "\nLongest stall while the programs work or stop: %.1f ms (goal: at most %.0f ms, the UI "
        "thread never waiting for the network) %s\n",
        worst, kStallGoalMs, worst <= kStallGoalMs ? "met" : "MISSED");
    std::printf(
        "Longest robot exchange it would have waited for without the link threads: %.1f ms\n",
        worstRobotWait);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return failed ? 1 : 0;
}

int RunOne(char** argv) {
    // --run PROGRAM BYTES_PER_SECOND SECONDS FOLDER LIVE_VIEWERS
    const std::string program = argv[2];
    const Run run{program == "Lumivor" ? Program::Lumivor : Program::Korvalis, std::atoll(argv[3]),
                  std::atoi(argv[4]), std::atoi(argv[6])};
    const std::string folder = argv[5];
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    return run.program == Program::Korvalis ? MeasureKorvalis(run) : MeasureLumivor(run, folder);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 7 && std::strcmp(argv[1], "--run") == 0) {
        return RunOne(argv);
    }
    const bool smoke = argc == 2 && std::strcmp(argv[1], "--smoke") == 0;
    if (argc > 1 && !smoke) {
        std::fprintf(stderr, "usage: ui_event_loop_bench [--smoke]\n");
        return 2;
    }
    return RunAll(argv[0], smoke);
}
