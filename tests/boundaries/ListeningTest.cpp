// Guards the network boundaries: Korvalis and Lumivor only ever connect out (they listen on
// no port), and the simulator listens on loopback only unless it is told an address.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "link/Protocol.h"
#include "link/RobotLink.h"
#include "tests/boundaries/ChildProgram.h"
#include "tests/boundaries/ProcSockets.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string Describe(const std::vector<InetSocket>& sockets) {
    std::string text;
    for (const InetSocket& socket : sockets) {
        text += socket.table + ' ' + DottedLocalAddress(socket) + ':' +
                std::to_string(socket.localPort) + " state " + std::to_string(socket.state) + '\n';
    }
    return text;
}

bool AnyListens(const std::vector<InetSocket>& sockets) {
    return std::any_of(sockets.begin(), sockets.end(),
                       [](const InetSocket& socket) { return socket.Listens(); });
}

class TempFolder : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = MakeTempDir();
        ASSERT_FALSE(m_dir.empty());
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
    std::string m_dir;
};

// The inspection itself must see what it looks for, or the tests below would pass vacuously.
TEST(SocketInspection, SeesThisProcessListeningAndConnected) {
    RunningSim sim = StartSimOnEphemeralPort();
    ASSERT_TRUE(sim.Started());
    RobotLink link;
    ASSERT_TRUE(link.Connect(sim.address.data(), sim.port));

    const auto connected = [](const InetSocket& s) { return !s.Listens() && s.state == 1; };
    std::vector<InetSocket> sockets;
    // Both ends of the link's connection, once the simulator's thread has accepted it.
    EXPECT_TRUE(WaitUntil(
        [&] {
            sockets = InetSocketsOf(::getpid());
            return std::count_if(sockets.begin(), sockets.end(), connected) == 2;
        },
        5s))
        << Describe(sockets);
    const auto listening = std::find_if(sockets.begin(), sockets.end(), [&](const InetSocket& s) {
        return s.Listens() && s.localPort == sim.port;
    });
    ASSERT_NE(listening, sockets.end()) << Describe(sockets);
    EXPECT_EQ(DottedLocalAddress(*listening), "127.0.0.1");
}

struct ClientCase {
    const char* name;
    const char* program;                 // below the build folder
    std::vector<std::string> arguments;  // "ADDRESS" and "FILE" are filled in
};

// Names, not bytes, in the test list.
void PrintTo(const ClientCase& test, std::ostream* out) {
    *out << test.name;
}

class ProgramsListenOnNoPort : public TempFolder,
                               public ::testing::WithParamInterface<ClientCase> {};

// Each program runs against the simulator until it has sent a few requests; meanwhile every
// inet socket it holds is looked at: one connection to the robot's port, nothing listening.
TEST_P(ProgramsListenOnNoPort, WhileTalkingToTheRobot) {
    RunningSim sim = StartSimOnUniqueAddress();
    ASSERT_TRUE(sim.Started());
    std::vector<std::string> arguments = GetParam().arguments;
    for (std::string& argument : arguments) {
        if (argument == "ADDRESS") {
            argument = DottedText(sim.address);
        } else if (argument == "FILE") {
            argument = m_dir + "/capture.avi";
        }
    }
    ChildProgram program;
    const std::string output = m_dir + "/output.txt";
    ASSERT_TRUE(program.Start(
        std::string(KORVA_BUILD_DIR) + '/' + GetParam().program, arguments,
        {"QT_QPA_PLATFORM=offscreen", "XDG_CONFIG_HOME=" + m_dir, "SDL_AUDIODRIVER=disk",
         "SDL_DISKAUDIOFILE=/dev/null", "DISPLAY=", "WAYLAND_DISPLAY="},
        output));

    ASSERT_TRUE(WaitUntil([&] { return sim->Received().size() >= 6 || !program.Running(); }, 20s))
        << ReadTextFile(output);
    ASSERT_TRUE(program.Running()) << "the program ended early:\n" << ReadTextFile(output);
    const std::vector<InetSocket> sockets = InetSocketsOf(program.Pid());

    EXPECT_FALSE(AnyListens(sockets)) << Describe(sockets);
    EXPECT_TRUE(std::any_of(sockets.begin(), sockets.end(),
                            [](const InetSocket& s) { return s.table == "tcp" && s.state == 1; }))
        << "the connection to the robot should show\n"
        << Describe(sockets);
}

INSTANTIATE_TEST_SUITE_P(
    Clients, ProgramsListenOnNoPort,
    ::testing::Values(
        ClientCase{"KorvalisPollingWithSound",
                   "monitor/Korvalis",
                   {"--address", "ADDRESS", "--connect", "--poll", "100", "--audio", "--jpeg",
                    "--quit-after", "30"}},
        ClientCase{"LumivorTestingTheLan",
                   "camtool/Lumivor",
                   {"--test-lan", "--address", "ADDRESS", "--color", "border", "--seconds", "30"}},
        ClientCase{"LumivorCapturing",
                   "camtool/Lumivor",
                   {"--capture", "FILE", "--address", "ADDRESS", "--audio", "--seconds", "30"}}),
    [](const ::testing::TestParamInfo<ClientCase>& test) { return std::string(test.param.name); });

struct BindCase {
    const char* name;
    bool giveAddress;  // --address with a unique loopback address of the test's own
};

void PrintTo(const BindCase& test, std::ostream* out) {
    *out << test.name;
}

class SimulatorBinds : public TempFolder, public ::testing::WithParamInterface<BindCase> {};

// The robotsim program on a free port: its one listening socket is on 127.0.0.1 by default,
// and on the address given when there is one. It says where it listens, and means it.
TEST_P(SimulatorBinds, WhereItSaysAndLoopbackByDefault) {
    std::vector<std::string> arguments{"--port", "0"};
    std::string expected = "127.0.0.1";
    if (GetParam().giveAddress) {
        expected = DottedText(UniqueLoopbackAddress());
        arguments.insert(arguments.end(), {"--address", expected});
    }
    ChildProgram sim;
    const std::string output = m_dir + "/output.txt";
    ASSERT_TRUE(sim.Start(KORVA_BUILD_DIR "/robotsim/robotsim", arguments, {}, output));
    const std::string said = "robotsim listening on " + expected + ':';
    ASSERT_TRUE(
        WaitUntil([&] { return ReadTextFile(output).find('\n') != std::string::npos; }, 10s))
        << ReadTextFile(output);
    const std::string line = ReadTextFile(output);
    ASSERT_EQ(line.rfind(said, 0), 0u) << line;
    const auto port = static_cast<std::uint16_t>(std::stoul(line.substr(said.size())));

    const std::vector<InetSocket> sockets = InetSocketsOf(sim.Pid());
    ASSERT_EQ(std::count_if(sockets.begin(), sockets.end(),
                            [](const InetSocket& s) { return s.Listens(); }),
              1)
        << Describe(sockets);
    const InetSocket& listening = *std::find_if(sockets.begin(), sockets.end(),
                                                [](const InetSocket& s) { return s.Listens(); });
    EXPECT_EQ(listening.table, "tcp");
    EXPECT_EQ(DottedLocalAddress(listening), expected);
    EXPECT_EQ(listening.localPort, port);
    EXPECT_EQ(sim.Stop(), 0) << "SIGTERM ends the simulator cleanly";
}

INSTANTIATE_TEST_SUITE_P(Addresses, SimulatorBinds,
                         ::testing::Values(BindCase{"WithoutAnAddressOption", false},
                                           BindCase{"WithAnAddressGiven", true}),
                         [](const ::testing::TestParamInfo<BindCase>& test) {
                             return std::string(test.param.name);
                         });

}  // namespace
