// Guards the Lumivor program run without a display: a capture killed with SIGKILL at a random
// moment leaves a file that plays every frame its last header rewrite counted, and a capture
// whose robot-side server (the robotsim program) is killed and started again keeps every frame
// it wrote, reports the failed fetches, and the next command works.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "tests/camtool/AviProbe.h"
#include "tests/integration/camtool/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

const std::string kLumivor = KORVA_BUILD_DIR "/camtool/Lumivor";
const std::string kRobotsim = KORVA_BUILD_DIR "/robotsim/robotsim";

// Frames counted by the main header at its last rewrite (avih's total frames, at byte 48).
long HeaderFrames(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char bytes[52] = {};
    if (!in.read(reinterpret_cast<char*>(bytes), sizeof bytes)) {
        return -1;
    }
    return static_cast<long>(bytes[48] | (bytes[49] << 8) | (bytes[50] << 16) |
                             (static_cast<unsigned long>(bytes[51]) << 24));
}

struct Printed {
    int frames = -1;
    int errors = -1;
};

Printed ReadStatistics(const std::string& text) {
    Printed printed;
    if (std::sscanf(text.c_str(), "captured %d frames\n(%d errors)", &printed.frames,
                    &printed.errors) != 2) {
        return Printed{};
    }
    return printed;
}

class ProgramFaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = MakeTempDir();
        ASSERT_FALSE(m_dir.empty());
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
    [[nodiscard]] std::string File(const std::string& name) const { return m_dir + "/" + name; }
    [[nodiscard]] std::vector<std::string> ProfileSetting() const {
        return {"XDG_CONFIG_HOME=" + m_dir};
    }
    // Lumivor with these arguments, to its end (at most `timeout` seconds).
    std::optional<int> RunLumivor(std::vector<std::string> args, double timeout,
                                  const std::string& name) {
        args.insert(args.begin(), kLumivor);
        ChildProcess lumivor;
        if (!lumivor.Start(args, File(name + ".out"), File(name + ".err"), ProfileSetting())) {
            return std::nullopt;
        }
        return lumivor.Wait(timeout);
    }

    std::string m_dir;
};

struct KilledCase {
    const char* name;
    std::vector<std::string> options;
};

TEST_F(ProgramFaultTest, ACaptureKilledAtARandomMomentPlaysEveryFrameOfItsLastHeaderRewrite) {
    const KilledCase cases[] = {
        {"full frames, 8 maps, sound", {"--color", "border"}},
        {"Motion JPEG of JPEG pictures, sound", {"--jpeg", "--compressor", "mjpeg"}},
        {"full frames, merged map, no sound", {"--color", "side", "--no-audio"}},
    };
    // About a fast wireless link: a few dozen pictures a second.
    SimOptions options;
    options.bytesPerSecond = 2'000'000;
    RunningSim sim = StartSimOnUniqueAddress(options);
    ASSERT_TRUE(sim.Started());
    std::mt19937 random(20261216);  // seeded: a failure comes back on the next run
    std::uniform_int_distribution<int> killAfterMs(0, 6000);
    for (const KilledCase& c : cases) {
        const int afterMs = killAfterMs(random);
        SCOPED_TRACE(std::string(c.name) + ", killed " + std::to_string(afterMs) +
                     " ms after the first header rewrite");
        const std::string path = File("killed.avi");
        std::filesystem::remove(path);  // the rewrite waited for below must be this run's
        std::vector<std::string> args = {kLumivor,      "--capture", path,
                                         "--overwrite", "--address", DottedText(sim.address)};
        args.insert(args.end(), c.options.begin(), c.options.end());
        ChildProcess lumivor;
        ASSERT_TRUE(lumivor.Start(args, File("killed.out"), File("killed.err"), ProfileSetting()));
        // The moment is random, but after the first header rewrite: a busy machine may take
        // seconds to get there, and before it the file holds nothing to keep.
        const auto firstRewriteBy = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (HeaderFrames(path) <= 0 && std::chrono::steady_clock::now() < firstRewriteBy) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
        lumivor.Signal(SIGKILL);
        EXPECT_FALSE(lumivor.Wait(10).has_value());
        ASSERT_TRUE(lumivor.EndedBySignal()) << ReadTextFile(File("killed.err"));

        const long counted = HeaderFrames(path);
        const auto video = ProbeStream(path, "v:0");
        std::printf(
            "[ figures  ] killed capture (%s) %d ms after its first rewrite: %ld frames in the "
            "headers, %s read\n",
            c.name, afterMs, counted,
            video.count("nb_read_packets") != 0 ? video.at("nb_read_packets").c_str() : "none");
        EXPECT_GT(counted, 0) << "no header rewrite within a minute";
        ASSERT_EQ(video.count("nb_read_packets"), 1u) << "ffprobe cannot read the file";
        EXPECT_GE(std::stol(video.at("nb_read_packets")), counted);
        EXPECT_EQ(DecodeErrors(path), "");
    }
}

// The robot-side server as a program of its own on a loopback address of the test's own.
class RobotsimProgram {
public:
    explicit RobotsimProgram(std::string dir) : m_dir(std::move(dir)) {}
    [[nodiscard]] bool Start() {
        m_sim = std::make_unique<ChildProcess>();
        const std::string out = m_dir + "/robotsim" + std::to_string(++m_runs) + ".out";
        return m_sim->Start({kRobotsim, "--address", DottedText(m_address)}, out,
                            m_dir + "/robotsim.err") &&
               WaitForText(out, "listening", 10);
    }
    void Kill() {
        m_sim->Signal(SIGKILL);
        (void)m_sim->Wait(10);
    }
    [[nodiscard]] std::string Address() const { return DottedText(m_address); }

private:
    std::string m_dir;
    std::array<std::uint8_t, 4> m_address = UniqueLoopbackAddress();
    std::unique_ptr<ChildProcess> m_sim;
    int m_runs = 0;
};

TEST_F(ProgramFaultTest, ACaptureOutlivesItsRobotBeingKilledAndRestarted) {
    RobotsimProgram robot(m_dir);
    ASSERT_TRUE(robot.Start());
    const std::string path = File("outage.avi");
    ChildProcess lumivor;
    ASSERT_TRUE(lumivor.Start({kLumivor, "--capture", path, "--color", "border", "--seconds", "5",
                               "--address", robot.Address()},
                              File("outage.out"), File("outage.err"), ProfileSetting()));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    robot.Kill();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_TRUE(robot.Start());
    EXPECT_EQ(lumivor.Wait(20), 0) << ReadTextFile(File("outage.err"));

    const Printed printed = ReadStatistics(ReadTextFile(File("outage.out")));
    EXPECT_GT(printed.frames, 0);
    EXPECT_GT(printed.errors, 0) << "the outage's failed fetches are not reported";
    EXPECT_EQ(ProbeStream(path, "v:0")["nb_read_packets"], std::to_string(printed.frames));
    EXPECT_EQ(DecodeErrors(path), "");

    EXPECT_EQ(RunLumivor({"--test-lan", "--frames", "5", "--address", robot.Address()}, 20, "next"),
              0);
    EXPECT_EQ(ReadStatistics(ReadTextFile(File("next.out"))).frames, 5);
}

}  // namespace
