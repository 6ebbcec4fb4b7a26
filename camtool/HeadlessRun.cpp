/*
 * Runs a LAN test or a capture without windows and turns the outcome into an exit status.
 * RunHeadless installs the stop handlers, builds the session and set-up, and gives the command a
 * HeadlessUi that answers from the options. Messages and status lines go to err as they come; of
 * the statistics only the latest text is kept, and it goes to out at the end. A shown message or a
 * refused replacement makes the status 1.
 */
#include "camtool/HeadlessRun.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <ostream>

#include "avi/AviWriter.h"
#include "camtool/CameraSession.h"
#include "camtool/CaptureCommand.h"
#include "camtool/CommandUi.h"
#include "camtool/LanTest.h"
#include "platform/RobotAddressStore.h"

namespace {

// A signal handler has no context to reach an object through: the one flag it sets.
std::atomic<bool> s_signalled{false};

extern "C" void OnStopSignal(int /*signal*/) {
    s_signalled = true;
}

class HeadlessUi : public CommandUi {
public:
    HeadlessUi(const HeadlessOptions& options, const CaptureStats& stats, std::ostream& err)
        : m_options(options), m_stats(stats), m_err(err) {}

    void ShowMessage(const std::string& text) override {
        m_failed = true;
        m_err << "Lumivor: " << text << '\n';
    }
    bool AskYesNo(const std::string& text) override {
        if (m_options.overwrite) {
            return true;
        }
        m_failed = true;
        m_err << "Lumivor: " << text << " No (give --overwrite to replace it)\n";
        return false;
    }
    void OpenStatus(const std::string& status) override { SetStatus(status); }
    void SetStatus(const std::string& status) override { m_err << "Lumivor: " << status << '\n'; }
    void SetStats(const std::string& stats) override { m_lastStats = stats; }
    void CloseStatus() override {}
    bool StopRequested() override {
        const auto now = std::chrono::steady_clock::now();
        // The clock starts at the first call, so time spent before it does not count: with
        // --seconds 2.5 that call sees 0 elapsed.
        if (!m_started) {
            m_started = true;
            m_start = now;
        }
        if (s_signalled) {
            return true;
        }
        // At least, not exactly, since the count may pass the limit between two calls. Whichever
        // limit is met first ends the loop; with neither, only a signal does.
        if (m_options.frames && m_stats.Frames() >= *m_options.frames) {
            return true;
        }
        const std::chrono::duration<double> elapsed = now - m_start;
        return m_options.seconds && elapsed.count() >= *m_options.seconds;
    }
    void FlushInput() override {}
    // Scripts leave the address the dialog remembers alone.
    void SaveAddress(const RobotAddress& /*address*/) override {}

    [[nodiscard]] bool Failed() const { return m_failed; }
    [[nodiscard]] const std::string& LastStats() const { return m_lastStats; }

private:
    const HeadlessOptions& m_options;
    const CaptureStats& m_stats;
    std::ostream& m_err;
    bool m_failed = false;
    bool m_started = false;
    std::chrono::steady_clock::time_point m_start{};
    std::string m_lastStats;
};

RobotAddress AddressFor(const HeadlessOptions& options) {
    if (options.address) {
        return *options.address;
    }
    return LoadRobotAddress();
}

}  // namespace

int RunHeadless(const HeadlessOptions& options, std::ostream& out, std::ostream& err) {
    // Cleared before the handlers go in, so a signal from an earlier run cannot end this one and a
    // new one is not wiped out.
    s_signalled = false;
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);

    // On the heap: the latest frame alone is some 80 KB.
    const auto session = std::make_unique<CameraSession>();
    // Keeps references to the options, the session's statistics and err, so the session is
    // declared first and outlives it.
    HeadlessUi ui(options, session->Stats(), err);
    CameraSetup setup = MakeCameraSetup(options.colourMode, options.pictureKind, options.audio);
    const RobotAddress address = AddressFor(options);
    if (options.mode == HeadlessOptions::Mode::TestLan) {
        RunLanTest(*session, setup, address, ui);
    } else {
        const CompressorChoice choice = options.compressor;
        RunCapture(
            *session, setup, address, options.file,
            [choice] { return std::optional<CompressorChoice>(choice); }, ui);
    }
    // From here Ctrl+C ends the process again instead of only setting the flag.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    if (!ui.LastStats().empty()) {
        out << ui.LastStats();
        out.flush();
    }
    return ui.Failed() ? 1 : 0;
}
