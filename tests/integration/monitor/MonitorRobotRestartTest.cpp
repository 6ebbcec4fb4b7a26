// Guards Korvalis against a robot that goes away and comes back on the same address, in
// process (stopped) and as a separate program killed with SIGKILL.
#include <QListWidget>
#include <QProcess>

#include <csignal>

#include "tests/integration/monitor/FaultCampaign.h"

namespace {

// The simulator program on an address of the test's own; Started() once it listens.
class SimProgram {
public:
    explicit SimProgram(const std::string& address) {
        m_process.setProgram(QStringLiteral(KORVA_BUILD_DIR "/robotsim/robotsim"));
        m_process.setArguments({QStringLiteral("--address"), QString::fromStdString(address)});
        // Merged so that readAll() also returns what the program writes to standard error.
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start();
        QByteArray said;
        // Output may arrive in pieces ("liste", then "ning"), so it is gathered before matching.
        // The loop also ends when the program exits or stays silent for 5 s, which leaves
        // Started() false; each new piece restarts the 5 s.
        while (!said.contains("listening") && m_process.waitForReadyRead(5000)) {
            said += m_process.readAll();
        }
        m_started = said.contains("listening");
    }
    // After KillHard() the process has already ended, and this kill does nothing.
    ~SimProgram() {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    SimProgram(const SimProgram&) = delete;
    SimProgram& operator=(const SimProgram&) = delete;

    [[nodiscard]] bool Started() const { return m_started; }
    // SIGKILL cannot be caught, so the program runs no shutdown code of its own. Waiting for its
    // end lets a successor take the same address.
    void KillHard() {
        ::kill(static_cast<pid_t>(m_process.processId()), SIGKILL);
        m_process.waitForFinished(5000);
    }

private:
    QProcess m_process;
    bool m_started = false;
};

}  // namespace

TEST_F(MonitorFaultTest, StoppedRobotFailsTicksAtOnceAndConnectWorksWhenItIsBack) {
    StartPolling();
    PollFor(500);
    m_sim->Stop();

    // Reset after the stop, so the figures below cover only ticks without a robot.
    View().ResetTickStats();
    PollFor(1500);
    std::printf("robot stopped: %lld ticks, longest %.0f ms\n", View().Stats().ticks,
                View().Stats().longestTickMs);
    EXPECT_GE(View().Stats().ticks, 3);
    EXPECT_LT(View().Stats().longestTickMs, kAtOnceMs);
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join('|').toStdString();
    EXPECT_TRUE(View().IsPolling());

    // Connecting while the robot is away is the command's own failure, with its message.
    ChooseConnect();
    // No message was pending before ChooseConnect(), so this single one is its own.
    EXPECT_EQ(Messages(), QStringList{"AIBO not found"});
    EXPECT_EQ(LinesOf(View().EventLog()), QStringList{"disconnected"});
    EXPECT_FALSE(View().IsPolling());

    SimOptions options;
    options.bindAddress = DottedText(m_address);
    // The same address as before, so Korvalis finds the robot again without a new setting.
    m_sim.sim = std::make_unique<RobotSim>(options);
    ASSERT_TRUE(m_sim->Start());
    ExpectConnectAndPollResume();
}

TEST_F(MonitorFaultTest, KilledRobotProgramFailsTicksAtOnceAndConnectWorksAfterItsRestart) {
    const std::string address = DottedText(m_address);
    auto robot = std::make_unique<SimProgram>(address);
    ASSERT_TRUE(robot->Started());
    StartKorvalis(0);
    PollFor(500);

    robot->KillHard();
    View().ResetTickStats();
    PollFor(1500);
    std::printf("robot program killed: %lld ticks, longest %.0f ms\n", View().Stats().ticks,
                View().Stats().longestTickMs);
    EXPECT_GE(View().Stats().ticks, 3);
    EXPECT_LT(View().Stats().longestTickMs, kAtOnceMs);
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join('|').toStdString();

    // The new program starts before the old object is destroyed, which works only because
    // KillHard() has already waited for the old process to end.
    robot = std::make_unique<SimProgram>(address);
    ASSERT_TRUE(robot->Started());
    ExpectConnectAndPollResume();
}
