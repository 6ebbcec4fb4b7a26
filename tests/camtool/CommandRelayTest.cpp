// Guards the camera commands run on the link's worker: calls reach the owner's thread in the
// order made, the commands say the same things as when run on the owner's thread, and a stop
// seen while a pass waits for the robot ends the loop after that pass. Also run under
// ThreadSanitizer.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "camtool/CameraSession.h"
#include "camtool/CaptureCommand.h"
#include "camtool/LanTest.h"
#include "camtool/RelayedCommandUi.h"
#include "platform/LinkWorker.h"
#include "tests/support/TestSupport.h"

namespace {

// The owner's side: sleeps until woken (or 5 ms, as a window's thread handles its timers), then
// runs what the worker handed over and reads the stop keys, until the command has ended.
class OwnerLoop {
public:
    [[nodiscard]] HandOff& HandBacks() { return m_worker.HandBacks(); }

    void Run(RelayedCommandUi& ui, const std::function<void()>& command) {
        m_worker.Post(command);
        while (!m_worker.Idle()) {
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait_for(lock, std::chrono::milliseconds(5), [this] { return m_woken; });
                m_woken = false;
            }
            m_worker.RunHandBacks();
            ui.WatchStopKeys();
        }
    }

private:
    void Wake() {
        {
            const std::lock_guard lock(m_mutex);
            m_woken = true;
        }
        m_changed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_woken = false;
    LinkWorker m_worker{[this] { Wake(); }};  // last: stopped before the rest goes
};

// The owner's CommandUi: one line per call, in order, and the stop keys as the test sets them.
class OwnerUi : public CommandUi {
public:
    std::vector<std::string> lines;  // statistics left out: how many arrive depends on timing
    int statsShown = 0;
    bool offOwnerThread = false;
    std::function<bool()> keysDown = [] { return false; };

    void ShowMessage(const std::string& text) override { Line("message " + text); }
    bool AskYesNo(const std::string& text) override {
        Line("question " + text);
        return true;
    }
    void OpenStatus(const std::string& status) override { Line("open " + status); }
    void SetStatus(const std::string& status) override { Line("status " + status); }
    void SetStats(const std::string& /*stats*/) override {
        Line("");
        ++statsShown;
    }
    void CloseStatus() override { Line("close"); }
    bool StopRequested() override {
        Line("");
        return keysDown();
    }
    void FlushInput() override { Line("flush"); }
    void SaveAddress(const RobotAddress& /*address*/) override { Line("save address"); }

private:
    void Line(const std::string& line) {
        offOwnerThread = offOwnerThread || std::this_thread::get_id() != m_owner;
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    std::thread::id m_owner = std::this_thread::get_id();
};

enum class Command { LanTest, Capture };

struct Outcome {
    std::vector<std::string> lines;
    int statsShown = 0;
    bool offOwnerThread = false;
    int frames = 0;  // the file's, or the test's count
};

class CommandRelayTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = MakeTempDir();
        ASSERT_FALSE(m_dir.empty());
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    void StartSim(SimOptions options = {}) {
        m_sim = StartSimOnUniqueAddress(options);
        ASSERT_TRUE(m_sim.Started());
        m_address = {m_sim.address[0], m_sim.address[1], m_sim.address[2], m_sim.address[3]};
    }

    void RunOn(Command command, CommandUi& ui) {
        if (command == Command::LanTest) {
            (void)RunLanTest(m_session, m_setup, m_address, ui);
            return;
        }
        const CompressorChooser fullFrames = [] { return std::optional(CompressorChoice{}); };
        const std::string path = m_dir + "/relay.avi";
        std::filesystem::remove(path);  // no replace question
        RunCapture(m_session, m_setup, m_address, path, fullFrames, ui);
    }

    // The command relayed from the worker, or straight on this thread when not threaded.
    Outcome Run(Command command, bool threaded, OwnerUi& owner) {
        if (threaded) {
            OwnerLoop loop;
            RelayedCommandUi ui(owner, loop.HandBacks());
            loop.Run(ui, [&] { RunOn(command, ui); });
        } else {
            RunOn(command, owner);
        }
        return {owner.lines, owner.statsShown, owner.offOwnerThread,
                command == Command::Capture ? m_session.Writer().VideoCount()
                                            : m_session.Stats().Frames()};
    }

    std::string m_dir;
    RunningSim m_sim;
    RobotAddress m_address{};
    CameraSession m_session;
    CameraSetup m_setup = MakeCameraSetup(ColourMode::Border, PictureKind::Yuv10, true);
};

TEST_F(CommandRelayTest, CommandsSayTheSameThingsInTheSameOrderAsOnTheOwnersThread) {
    StartSim();
    for (const Command command : {Command::LanTest, Command::Capture}) {
        SCOPED_TRACE(command == Command::LanTest ? "LAN test" : "capture");
        Outcome outcomes[2];
        for (const bool threaded : {false, true}) {
            OwnerUi owner;
            // Stopped once a few pictures came, which the owner's thread reads off the robot.
            const long long before = m_sim->Counts().pictures;
            owner.keysDown = [&] { return m_sim->Counts().pictures >= before + 5; };
            outcomes[threaded ? 1 : 0] = Run(command, threaded, owner);
        }
        const Outcome& inlined = outcomes[0];
        const Outcome& relayed = outcomes[1];
        EXPECT_EQ(relayed.lines, inlined.lines);
        EXPECT_FALSE(relayed.offOwnerThread) << "a window call ran on the command's thread";
        EXPECT_GE(relayed.frames, 4);
        EXPECT_GT(relayed.statsShown, 0);
        EXPECT_FALSE(m_session.Link().IsOpen());
    }
}

TEST_F(CommandRelayTest, AStopPressedAndLetGoWhileAPassWaitsEndsTheLoopAfterThatPass) {
    SimOptions options;
    options.bytesPerSecond = 200000;  // a few tenths of a second a pass, the keys read meanwhile
    StartSim(options);
    m_setup = MakeCameraSetup(ColourMode::None, PictureKind::Yuv10, false);
    OwnerUi owner;
    // Down for one reading after the loop began and up again at once: a click. A loop that
    // missed it is stopped after twenty more pictures, and fails.
    int readings = 0;
    long long picturesAtClick = -1;
    owner.keysDown = [&] {
        const long long pictures = m_sim->Counts().pictures;
        if (++readings == 2) {
            picturesAtClick = pictures;
            return true;
        }
        return picturesAtClick >= 0 && pictures >= picturesAtClick + 20;
    };
    const Outcome first = Run(Command::LanTest, true, owner);
    ASSERT_GE(picturesAtClick, 0);
    // The pass under way when the click came (if one was) is the last.
    EXPECT_GE(m_sim->Counts().pictures, picturesAtClick);
    EXPECT_LE(m_sim->Counts().pictures, picturesAtClick + 1);
    EXPECT_EQ(first.frames, m_sim->Counts().pictures);

    // The next command starts with the keys as they are, not with the last one's stop.
    OwnerUi next;
    const long long before = m_sim->Counts().pictures;
    next.keysDown = [&] { return m_sim->Counts().pictures >= before + 3; };
    const Outcome second = Run(Command::LanTest, true, next);
    EXPECT_GE(second.frames, 3);
}

}  // namespace
