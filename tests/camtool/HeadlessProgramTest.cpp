// Guards Lumivor run without a display: --test-lan and --capture against the simulator, their
// statistics on stdout, their exit status, and --help.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/camtool/AviProbe.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// What one run left behind. An exit code of -1 means that the program could not be started or that
// the shell's status was not a normal exit.
struct ProgramRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the real program as a child process against a simulator living in the test's own process,
// so a test can question both. Recordings, the program's profile and its captured stderr share one
// temporary folder, removed after each test.
class HeadlessProgram : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = MakeTempDir();
        // With an empty name the paths built from it, such as the one for stderr, would start at
        // the root folder.
        ASSERT_FALSE(m_dir.empty());
    }
    void TearDown() override {
        // The overload with an error code does not throw when the folder cannot be removed, so
        // cleaning up cannot fail a test.
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
    void StartSim() {
        m_sim = StartSimOnUniqueAddress();
        ASSERT_TRUE(m_sim.Started());
    }
    // Lumivor with these arguments, no display, a profile folder of the test's own; bash runs
    // `shellSetup` first (limits for the program).
    ProgramRun Run(const std::string& arguments, const std::string& shellSetup = "true") {
        const std::string errFile = m_dir + "/stderr.txt";
        // Two shells read this line: popen's shell takes the double-quoted part, then bash runs
        // it. The setup and arguments may therefore use single quotes but no double ones. The exec
        // puts the program in bash's place, so limits and ignored signals set before it carry over
        // and the exit status is the program's own. Only stdout reaches the pipe; stderr goes to
        // the file.
        const std::string command = "bash -c \"" + shellSetup +
                                    "; exec env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME='" +
                                    m_dir + "' " KORVA_BUILD_DIR "/camtool/Lumivor " + arguments +
                                    " 2>'" + errFile + "'\"";
        ProgramRun run;
        FILE* pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr) {
            return run;
        }
        std::array<char, 4096> chunk;
        std::size_t got = 0;
        // Reading to the end before pclose keeps a program with much to print from blocking on a
        // full pipe.
        while ((got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) {
            run.out.append(chunk.data(), got);
        }
        const int status = ::pclose(pipe);
        // A death by signal shows up in one of two ways: as -1 when the signal ended the shell
        // process itself, or as 128 plus the signal's number when an outer shell reports it, 153
        // for signal 25.
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // Read after pclose has waited for the program to end, so the text is complete. A file
        // that was never made gives an empty string.
        std::ifstream err(errFile);
        run.err.assign(std::istreambuf_iterator<char>(err), {});
        return run;
    }
    // Starts with a space so that it can be appended to any argument list. The simulator must be
    // running, since its address is chosen at the start.
    [[nodiscard]] std::string Address() const { return " --address " + DottedText(m_sim.address); }

    std::string m_dir;
    RunningSim m_sim;
};

TEST_F(HeadlessProgram, TestLanPrintsTheStatisticsOfTheFramesItCounted) {
    StartSim();
    const ProgramRun run = Run("--test-lan --frames 12" + Address());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // output begins with the text.
    EXPECT_EQ(run.out.rfind("captured 12 frames\n(0 errors)\n", 0), 0u) << run.out;
    EXPECT_NE(run.out.find(" frames per sec\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\nOverall: "), std::string::npos) << run.out;
}

TEST_F(HeadlessProgram, ATimeBudgetEndsTheTestAfterThatLong) {
    StartSim();
    const auto start = std::chrono::steady_clock::now();
    const ProgramRun run = Run("--test-lan --jpeg --color border --seconds 0.5" + Address());
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.rfind("captured ", 0), 0u) << run.out;
    // Only the lower bound is tested: starting the program and connecting add a time that depends
    // on the machine.
    EXPECT_GE(took.count(), 0.5) << "stopped early";
}

TEST_F(HeadlessProgram, CaptureWritesTheFramesItCountsWithTheChosenCompressor) {
    StartSim();
    const std::string path = m_dir + "/headless.avi";
    const ProgramRun run = Run("--capture '" + path +
                               "' --jpeg --color side --no-audio --compressor mjpeg --quality 30"
                               " --frames 5" +
                               Address());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.rfind("captured 5 frames\n", 0), 0u) << run.out;
    EXPECT_NE(run.err.find("Capturing"), std::string::npos) << run.err;
    auto video = ProbeStream(path, "v:0");
    EXPECT_EQ(video["codec_name"], "mjpeg");
    // The maps at the side widen the 176-pixel picture to 268 and leave its height at 144. The
    // probe returns text, hence the quoted numbers.
    EXPECT_EQ(video["width"], "268");
    EXPECT_EQ(video["height"], "144");
    EXPECT_EQ(video["nb_read_packets"], "5");
    // One stream, because --no-audio leaves the sound stream out altogether.
    EXPECT_EQ(StreamCount(path), 1);
    EXPECT_EQ(DecodeErrors(path), "");
}

TEST_F(HeadlessProgram, AnExistingFileIsReplacedOnlyWhenAskedTo) {
    StartSim();
    const std::string path = m_dir + "/existing.avi";
    { std::ofstream(path) << "old"; }
    const ProgramRun refused = Run("--capture '" + path + "' --frames 2" + Address());
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("File exists, replace ?"), std::string::npos) << refused.err;
    // Still the three bytes of "old": the refusal came before the file was opened for writing.
    EXPECT_EQ(fs::file_size(path), 3u);

    const ProgramRun replaced = Run("--capture '" + path + "' --frames 2 --overwrite" + Address());
    EXPECT_EQ(replaced.exitCode, 0) << replaced.err;
    EXPECT_EQ(ProbeStream(path, "v:0")["nb_read_packets"], "2");
}

TEST_F(HeadlessProgram, AFullDiskEndsTheCaptureWithItsMessageAndAPlayableFile) {
    StartSim();
    const std::string path = m_dir + "/full.avi";
    // About a megabyte of room: a dozen uncompressed 176 x 144 frames. With SIGXFSZ ignored a
    // write past the limit fails as on a full disk.
    const ProgramRun run = Run("--capture '" + path + "' --no-audio --frames 1000" + Address(),
                               "trap '' XFSZ; ulimit -f 1000");
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("Error saving AVI file - disk may be full"), std::string::npos)
        << run.err;
    const std::size_t closing = run.err.find("Closing");
    // A missing "Closing" fails here too, since find then returns the largest possible position.
    EXPECT_LT(closing, run.err.find("Error saving")) << "the message comes after closing";
    int counted = 0;
    ASSERT_EQ(std::sscanf(run.out.c_str(), "captured %d frames", &counted), 1) << run.out;
    EXPECT_GT(counted, 1);
    // An uncompressed frame takes 176 * 144 * 3 = 76032 bytes and the limit is 1000 blocks of
    // 1024, so no more than 13 frames fit, far from the 1000 asked for.
    EXPECT_LT(counted, 1000);
    // The count is of the frames that reached the file: not the one whose write failed, nor
    // those handed over before the writer's worker thread had reported the failure.
    EXPECT_EQ(ProbeStream(path, "v:0")["nb_read_packets"], std::to_string(counted));
    EXPECT_NE(run.out.find(" elapsed, "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(" MB\n"), std::string::npos) << run.out;
    EXPECT_EQ(DecodeErrors(path), "");
}

// A user's own file-size limit ends the capture as a full disk does: the message, exit 1
// and a file that plays to its last frame; the program is not killed by SIGXFSZ.
TEST_F(HeadlessProgram, AFileSizeLimitEndsTheCaptureLikeAFullDisk) {
    SimOptions camera;
    camera.cameraFps = 25;
    m_sim = StartSimOnUniqueAddress(camera);
    ASSERT_TRUE(m_sim.Started());
    const std::string path = m_dir + "/limited.avi";
    const auto start = std::chrono::steady_clock::now();
    // Unlike the full-disk test, the shell does not ignore SIGXFSZ here, so the program starts
    // with the signal's default action, which would kill it. The 512000 bytes hold at most six
    // uncompressed frames, so the limit is met long before the 20 seconds are over.
    const ProgramRun run =
        Run("--capture '" + path + "' --seconds 20" + Address(), "ulimit -f 500");
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(run.exitCode, 1) << "153 or -1: killed by SIGXFSZ\n" << run.err;
    EXPECT_NE(run.err.find("Lumivor: Error saving AVI file - disk may be full\n"),
              std::string::npos)
        << run.err;
    EXPECT_LT(took.count(), 20) << "the failed write did not end the capture";
    EXPECT_LE(fs::file_size(path), 500u * 1024);
    int counted = 0;
    ASSERT_EQ(std::sscanf(run.out.c_str(), "captured %d frames", &counted), 1) << run.out;
    EXPECT_GT(counted, 0);
    EXPECT_EQ(ProbeStream(path, "v:0")["nb_read_packets"], std::to_string(counted));
    EXPECT_EQ(StreamCount(path), 2) << "picture and sound";
    EXPECT_EQ(DecodeErrors(path), "");
}

// The reason the system gives follows the message of a file that cannot be made.
TEST_F(HeadlessProgram, AFileInAMissingFolderIsRefusedWithTheReason) {
    StartSim();
    const std::string path = m_dir + "/no-such-folder/x.avi";
    const ProgramRun run = Run("--capture '" + path + "' --seconds 2" + Address());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(
        run.err.find("Lumivor: Can't create AVI file '" + path + "': No such file or directory\n"),
        std::string::npos)
        << run.err;
    // The file is tried before the link: a path that cannot be written is reported without the
    // robot being contacted.
    EXPECT_EQ(m_sim->ConnectionsServed(), 0);
}

// A capture that never reached the robot leaves nothing: the same command can be run again
// once the robot is there, and a file it was to replace stays as it was.
TEST_F(HeadlessProgram, ACaptureWithoutARobotLeavesNoFileSoTheRetryWorks) {
    // An address on which no simulator was started, so connecting fails.
    const auto nobody = UniqueLoopbackAddress();
    const std::string path = m_dir + "/y.avi";
    const std::string old = m_dir + "/old.avi";
    { std::ofstream(old) << "old"; }
    const std::string absent = " --address " + DottedText(nobody);
    // The first command is given twice without --overwrite: had the first run left a file, the
    // second would stop at "File exists" instead of failing to connect.
    for (const std::string& arguments :
         {"--capture '" + path + "' --seconds 2" + absent,
          "--capture '" + path + "' --seconds 2" + absent,
          "--capture '" + old + "' --seconds 2 --overwrite" + absent}) {
        SCOPED_TRACE(arguments);
        const ProgramRun run = Run(arguments);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find("Lumivor: Failed to connect\n"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("File exists"), std::string::npos) << run.err;
    }
    EXPECT_FALSE(fs::exists(path));
    std::ifstream in(old);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
    std::vector<std::string> recordings;  // with the unnamed ones a capture writes first
    // Listing the folder also finds recordings under temporary names, which the check of the final
    // path alone would miss. The profile and stderr.txt share the folder, hence the filter on the
    // name.
    for (const auto& entry : fs::directory_iterator(m_dir)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".avi") != std::string::npos) {
            recordings.push_back(name);
        }
    }
    EXPECT_EQ(recordings, std::vector<std::string>{"old.avi"});

    StartSim();
    // Again without --overwrite, so it succeeds only if the failed attempts left nothing at this
    // path.
    const ProgramRun retry = Run("--capture '" + path + "' --frames 2" + Address());
    EXPECT_EQ(retry.exitCode, 0) << retry.err;
    EXPECT_EQ(ProbeStream(path, "v:0")["nb_read_packets"], "2");
}

TEST_F(HeadlessProgram, FailuresExitWithTheirMessage) {
    const auto nobody = UniqueLoopbackAddress();
    const ProgramRun noRobot = Run("--test-lan --frames 1 --address " + DottedText(nobody));
    EXPECT_EQ(noRobot.exitCode, 1);
    EXPECT_NE(noRobot.err.find("Failed to connect"), std::string::npos) << noRobot.err;

    // Needs no simulator, because the line is refused while it is parsed. Status 2 sets a wrong
    // command line apart from a run that failed, which gives 1.
    const ProgramRun badLine = Run("--test-lan --color purple");
    EXPECT_EQ(badLine.exitCode, 2);
    EXPECT_EQ(badLine.err,
              "Lumivor: invalid argument 'purple' for '--color'; valid arguments are: 'none', "
              "'border', 'side'\n"
              "Try 'Lumivor --help' for more information.\n");

    const ProgramRun help = Run("--help");
    EXPECT_EQ(help.exitCode, 0);
    // Help that was asked for goes to stdout with status 0, whereas the hint after a bad line goes
    // to stderr.
    EXPECT_NE(help.out.find("--capture FILE"), std::string::npos);
}

}  // namespace
