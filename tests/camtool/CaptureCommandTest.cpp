// Guards the capture: the AVI files it writes (read back with ffprobe and ffmpeg), its sound
// blocks, every way it can end early, and the paths it refuses to record into.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>

#include "avi/AviWriter.h"
#include "camtool/CameraConnection.h"
#include "camtool/CameraPass.h"
#include "camtool/CameraSession.h"
#include "camtool/CaptureCommand.h"
#include "camtool/LanTest.h"
#include "link/Protocol.h"
#include "tests/camtool/AviProbe.h"
#include "tests/camtool/RecordingUi.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

CompressorChooser Choose(CompressorChoice::Kind kind, int quality = 75) {
    return [kind, quality] {
        return std::optional<CompressorChoice>(CompressorChoice{kind, quality});
    };
}

class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = MakeTempDir();
        ASSERT_FALSE(m_dir.empty());
        m_path = m_dir + "/capture.avi";
    }
    void TearDown() override {
        (void)m_session->Writer().Close();
        m_session->Link().Close();
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
    void StartSim(SimOptions options = {}) {
        m_sim = StartSimOnUniqueAddress(options);
        ASSERT_TRUE(m_sim.Started());
        m_address = {m_sim.address[0], m_sim.address[1], m_sim.address[2], m_sim.address[3]};
    }
    void Capture(CameraSetup& setup, const CompressorChooser& choose, RecordingUi& ui) {
        ui.frameStats = &m_session->Stats();
        RunCapture(*m_session, setup, m_address, m_path, choose, ui);
    }

    std::string m_dir;
    std::string m_path;
    RunningSim m_sim;
    RobotAddress m_address{};
    std::unique_ptr<CameraSession> m_session = std::make_unique<CameraSession>();
};

struct CaptureCase {
    const char* name;
    ColourMode colourMode;
    PictureKind kind;
    bool audio;
    CompressorChoice::Kind compressor;
    const char* codec;
    int width;
    int height;
};

// Stops once the capture holds what the checks need: a few frames and, with sound, some sound.
// A fast machine can take its frames before the simulator's first chunk is due, so the sound
// is waited for (with a bound that only a broken capture reaches) rather than guessed at.
std::function<bool()> StopOnceRecorded(const AviWriter& writer, bool audio) {
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    return [&writer, audio, bound] {
        const bool recorded = writer.VideoCount() >= 4 && (!audio || writer.AudioCount() > 0);
        return recorded || std::chrono::steady_clock::now() > bound;
    };
}

TEST_F(CaptureTest, EachKindOfCaptureWritesAFileThatPlays) {
    const CaptureCase cases[] = {
        {"JPEG alone, full frames", ColourMode::None, PictureKind::Jpeg, false,
         CompressorChoice::Kind::FullFrames, "rawvideo", 176, 144},
        {"YUV10 with 8 maps and sound, Motion JPEG", ColourMode::Border, PictureKind::Yuv10, true,
         CompressorChoice::Kind::MotionJpeg, "mjpeg", 268, 294},
        {"YUV10 with the merged map, full frames", ColourMode::Side, PictureKind::Yuv10, false,
         CompressorChoice::Kind::FullFrames, "rawvideo", 268, 144},
        {"JPEG with sound, Motion JPEG", ColourMode::None, PictureKind::Jpeg, true,
         CompressorChoice::Kind::MotionJpeg, "mjpeg", 176, 144},
    };
    // About a robot's link speed, so that sound piles up between pictures.
    SimOptions slow;
    slow.bytesPerSecond = 400000;
    StartSim(slow);
    for (const CaptureCase& c : cases) {
        SCOPED_TRACE(c.name);
        CameraSetup setup = MakeCameraSetup(c.colourMode, c.kind, c.audio);
        RecordingUi ui;
        ui.stopWhen = StopOnceRecorded(m_session->Writer(), c.audio);
        Capture(setup, Choose(c.compressor, 60), ui);
        EXPECT_TRUE(ui.messages.empty()) << ui.messages.front();
        EXPECT_EQ(ui.statuses, (std::vector<std::string>{"Creating AVI file", "Connecting",
                                                         "Capturing", "Closing"}));
        EXPECT_FALSE(ui.statusOpen);
        EXPECT_FALSE(m_session->Link().IsOpen());
        const int frames = m_session->Writer().VideoCount();
        EXPECT_GE(frames, 4);
        EXPECT_EQ(m_session->Stats().Frames(), frames) << "the status counts what the file holds";

        EXPECT_EQ(StreamCount(m_path), c.audio ? 2 : 1);
        auto video = ProbeStream(m_path, "v:0");
        EXPECT_EQ(video["codec_name"], c.codec);
        EXPECT_EQ(video["width"], std::to_string(c.width));
        EXPECT_EQ(video["height"], std::to_string(c.height));
        EXPECT_EQ(video["nb_frames"], std::to_string(frames));
        EXPECT_EQ(video["nb_read_packets"], std::to_string(frames));
        if (c.audio) {
            auto audio = ProbeStream(m_path, "a:0");
            EXPECT_EQ(audio["codec_name"], "pcm_s16le");
            EXPECT_EQ(audio["sample_rate"], "16000");
            EXPECT_EQ(audio["channels"], "2");
            EXPECT_GT(m_session->Writer().AudioCount(), 0);
            // ffmpeg may read one sound chunk as several packets: the bytes are what count.
            EXPECT_EQ(PacketBytes(m_path, "a:0"),
                      static_cast<long long>(m_session->Writer().AudioCount()) * 2048);
        }
        EXPECT_EQ(DecodeErrors(m_path), "");
        fs::remove(m_path);
    }
}

TEST_F(CaptureTest, SoundRepliesGiveBlocksOnlyWhenTheyAreWholeChunks) {
    StartSim();
    ASSERT_TRUE(m_session->Link().Open(m_address.data()));
    ASSERT_TRUE(m_session->Writer().Create(m_path, 610, 176, 144, true,
                                           Choose(CompressorChoice::Kind::FullFrames)));
    struct Case {
        int replyBytes;
        int blocks;
    };
    for (const Case c :
         {Case{6168, 3}, Case{2057, 0}, Case{0, 0}, Case{2056, 1}, Case{20560, 10}}) {
        const int before = m_session->Writer().AudioCount();
        m_sim->QueuePayload(Command::AudioChunks,
                            std::vector<std::uint8_t>(static_cast<std::size_t>(c.replyBytes), 3));
        EXPECT_EQ(CaptureSoundOnce(m_session->Link(), m_session->Writer()), c.blocks)
            << c.replyBytes;
        EXPECT_EQ(m_session->Writer().AudioCount() - before, c.blocks) << c.replyBytes;
    }
    EXPECT_TRUE(m_session->Writer().Close());
    EXPECT_EQ(ProbeStream(m_path, "a:0")["nb_read_packets"], "14");
}

TEST_F(CaptureTest, AStopHeldAtTheStartLeavesHeadersAndNoFrames) {
    StartSim();
    CameraSetup setup = MakeCameraSetup(ColourMode::None, PictureKind::Yuv10, true);
    RecordingUi ui;
    ui.stopAfterPasses = 0;
    Capture(setup, Choose(CompressorChoice::Kind::FullFrames), ui);
    EXPECT_TRUE(ui.messages.empty());
    ASSERT_TRUE(fs::exists(m_path));
    EXPECT_EQ(StreamCount(m_path), 2);
    EXPECT_EQ(ProbeStream(m_path, "v:0")["nb_read_packets"], "0");
    for (const ReceivedCommand& r : m_sim->Received()) {
        EXPECT_NE(r.command, Command::Yuv10) << "no pass ran";
    }
}

TEST_F(CaptureTest, AnsweringNoToReplaceLeavesTheFileAndOpensNoStatusWindow) {
    StartSim();
    { std::ofstream(m_path) << "precious"; }
    CameraSetup setup = MakeCameraSetup(ColourMode::None, PictureKind::Yuv10, false);
    RecordingUi ui;
    ui.answerYes = false;
    Capture(setup, Choose(CompressorChoice::Kind::FullFrames), ui);
    EXPECT_EQ(ui.messages, (std::vector<std::string>{"File exists, replace ?"}));
    EXPECT_TRUE(ui.statuses.empty());
    std::ifstream in(m_path);
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "precious");
    EXPECT_EQ(m_sim->ConnectionsServed(), 0);
}

// The names in the folder: what a capture left behind, its own unnamed files included.
std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(CaptureTest, CancellingTheCompressorChoiceEndsTheCaptureQuietlyAndMakesNoFile) {
    StartSim();
    CameraSetup setup = MakeCameraSetup(ColourMode::None, PictureKind::Yuv10, false);
    RecordingUi ui;
    Capture(
        setup, [] { return std::optional<CompressorChoice>(); }, ui);
    EXPECT_TRUE(ui.messages.empty()) << ui.messages.front();
    EXPECT_EQ(ui.statuses, (std::vector<std::string>{"Creating AVI file"}));
    EXPECT_FALSE(ui.statusOpen);
    EXPECT_EQ(FolderNames(m_dir), std::vector<std::string>{});
    EXPECT_EQ(m_sim->ConnectionsServed(), 0);
}

// A file that cannot be made says why, in the system's words, and the robot is not asked.
TEST_F(CaptureTest, AFileThatCannotBeMadeNamesTheSystemsReason) {
    StartSim();
    const std::string locked = m_dir + "/locked";
    ASSERT_EQ(mkdir(locked.c_str(), 0555), 0);
    struct Case {
        std::string path;
        const char* reason;
    };
    std::vector<Case> cases{{m_dir + "/missing/capture.avi", "No such file or directory"},
                            {m_dir + "/capture.avi/inside.avi", "Not a directory"}};
    { std::ofstream(m_dir + "/capture.avi") << "a file, not a folder"; }
    if (geteuid() != 0) {  // root writes into a read-only folder all the same
        cases.push_back({locked + "/capture.avi", "Permission denied"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CameraSetup setup = MakeCameraSetup(ColourMode::None, PictureKind::Yuv10, false);
        RecordingUi ui;
        RunCapture(*m_session, setup, m_address, c.path, Choose(CompressorChoice::Kind::FullFrames),
                   ui);
        EXPECT_EQ(ui.messages, (std::vector<std::string>{"Can't create AVI file '" + c.path +
                                                         "': " + c.reason}));
        EXPECT_EQ(ui.statuses, (std::vector<std::string>{"Creating AVI file"}));
        EXPECT_FALSE(ui.statusOpen);
    }
    EXPECT_EQ(FolderNames(locked), std::vector<std::string>{});
    EXPECT_EQ(m_sim->ConnectionsServed(), 0);
}

// Without a robot's answer nothing was recorded: no file is left to be refused by the next
// try, and a file the capture was to replace stays as it was.
TEST_F(CaptureTest, ACaptureThatReachesNoRobotLeavesNoFileAndTheOldOneWhole) {
    const auto nobody = UniqueLoopbackAddress();  // nothing listens there
    m_address = {nobody[0], nobody[1], nobody[2], nobody[3]};
    const std::string old = m_dir + "/old.avi";
    { std::ofstream(old) << "precious"; }
    for (const std::string& path : {m_path, old}) {
        SCOPED_TRACE(path);
        CameraSetup setup = MakeCameraSetup(ColourMode::None, PictureKind::Yuv10, true);
        RecordingUi ui;
        RunCapture(*m_session, setup, m_address, path, Choose(CompressorChoice::Kind::FullFrames),
                   ui);
        EXPECT_EQ(ui.messages.back(), "Failed to connect");
        EXPECT_EQ(ui.statuses, (std::vector<std::string>{"Creating AVI file", "Connecting"}));
        EXPECT_FALSE(ui.statusOpen);
        EXPECT_FALSE(m_session->Writer().IsOpen());
    }
    EXPECT_EQ(FolderNames(m_dir), std::vector<std::string>{"old.avi"});
    EXPECT_EQ(FileText(old), "precious");
}

TEST_F(CaptureTest, AnUnsupportedVersionKeepsTheEmptyFileAndSavesTheAddress) {
    SimOptions old;
    old.minor = 51;
    StartSim(old);
    CameraSetup setup = MakeCameraSetup(ColourMode::None, PictureKind::Jpeg, false);
    RecordingUi ui;
    Capture(setup, Choose(CompressorChoice::Kind::FullFrames), ui);
    EXPECT_EQ(ui.messages, (std::vector<std::string>{kMessageOldVersion, "Failed to connect"}));
    ASSERT_EQ(ui.savedAddresses.size(), 1u);
    EXPECT_EQ(ui.savedAddresses[0], m_address);
    EXPECT_FALSE(m_session->Link().IsOpen());
    EXPECT_FALSE(ui.statusOpen);
    EXPECT_EQ(ProbeStream(m_path, "v:0")["nb_read_packets"], "0");
}

TEST_F(CaptureTest, AFailedFetchWritesNoFrameAndOnlyCountsAnError) {
    StartSim();
    m_sim->QueuePayload(Command::Jpeg, std::vector<std::uint8_t>(200, 0x42));
    CameraSetup setup = MakeCameraSetup(ColourMode::None, PictureKind::Jpeg, false);
    RecordingUi ui;
    ui.stopAfterFrames = 2;
    Capture(setup, Choose(CompressorChoice::Kind::FullFrames), ui);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(m_session->LinkErrorCount(), 1);
    EXPECT_EQ(ProbeStream(m_path, "v:0")["nb_read_packets"], "2");
    ASSERT_FALSE(ui.stats.empty());
    EXPECT_EQ(ui.stats.back().rfind("captured 2 frames\n(1 errors)\n", 0), 0u) << ui.stats.back();
}

// A robot whose pictures fail must not be asked thousands of times a second.
TEST_F(CaptureTest, APassWithoutAPictureWaitsBeforeTheNext) {
    SimOptions broken;
    CommandFault refused;
    refused.length = 3;  // outside the picture's window: refused at once
    broken.faults[Command::Yuv10] = refused;
    StartSim(broken);
    CameraSetup setup = MakeCameraSetup(ColourMode::None, PictureKind::Yuv10, false);
    RecordingUi ui;
    constexpr int kPasses = 20;
    ui.stopAfterPasses = kPasses;
    const auto start = std::chrono::steady_clock::now();
    Capture(setup, Choose(CompressorChoice::Kind::FullFrames), ui);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(m_session->LinkErrorCount(), kPasses);
    EXPECT_GE(took.count(), kPasses * kIdlePassPauseMs / 1000.0);
    ASSERT_FALSE(ui.stats.empty());
    EXPECT_EQ(ui.stats.back().rfind("captured 0 frames\n(20 errors)\n", 0), 0u) << ui.stats.back();
}

// Picture and sound of a recording keep time in a player whatever rate the link gives: the
// video stream's rate is the one measured, not the fixed 6.10 of YUV10 with sound.
TEST_F(CaptureTest, PictureAndSoundKeepTimeAtEveryLinkSpeed) {
    struct Case {
        const char* name;
        std::int64_t bytesPerSecond;  // 0: as fast as loopback goes
        int cameraFps;
    };
    for (const Case c : {Case{"a robot's wireless link", 1'250'000, 0},
                         Case{"a camera of 25 pictures a second", 0, 25}, Case{"no limit", 0, 0}}) {
        SCOPED_TRACE(c.name);
        SimOptions options;
        options.bytesPerSecond = c.bytesPerSecond;
        options.cameraFps = c.cameraFps;
        StartSim(options);
        CameraSetup setup = MakeCameraSetup(ColourMode::None, PictureKind::Yuv10, true);
        RecordingUi ui;
        // Long enough that the first sound fetch, which brings what piled up since the
        // connection, weighs little; the checks hold at any length.
        const auto start = std::chrono::steady_clock::now();
        ui.stopWhen = [start] {
            return std::chrono::steady_clock::now() - start > std::chrono::seconds(5);
        };
        Capture(setup, Choose(CompressorChoice::Kind::MotionJpeg, 50), ui);
        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
        ASSERT_TRUE(ui.messages.empty()) << ui.messages.front();
        const double video = StreamDuration(m_path, "v:0");
        const double audio = StreamDuration(m_path, "a:0");
        ASSERT_GT(video, 0);
        ASSERT_GT(audio, 0);
        EXPECT_LE(std::abs(video - audio), 0.02 * wall.count())
            << "video " << video << " s, sound " << audio << " s, wall " << wall.count() << " s";
        EXPECT_EQ(DecodeErrors(m_path), "");
        m_session->Link().Close();
        fs::remove(m_path);
    }
}

// While alive, files of this process cannot grow past a limit (a write there fails as on a
// full disk); the limit can be set and lowered while a capture runs.
class FileSizeLimit {
public:
    FileSizeLimit() {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_savedHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    [[nodiscard]] bool Set(std::uint64_t bytes) const {
        const rlimit limit{bytes, m_saved.rlim_max};
        return setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }

private:
    rlimit m_saved{};
    void (*m_savedHandler)(int) = SIG_DFL;
};

// A robot whose camera gives nothing, so that the only writes are sound blocks, written as
// they are fetched: the disk fills at a chosen block or at the closing.
TEST_F(CaptureTest, ASoundBlockOrTheClosingThatFindsTheDiskFullEndsTheCaptureWithTheMessage) {
    struct Case {
        const char* name;
        bool fullAtClosing;  // else full at the fourth block
    };
    SimOptions noPictures;
    CommandFault refused;
    refused.length = 3;
    noPictures.faults[Command::Yuv10] = refused;
    StartSim(noPictures);
    for (const Case c : {Case{"a sound block", false}, Case{"the closing indexes", true}}) {
        SCOPED_TRACE(c.name);
        CameraSetup setup = MakeCameraSetup(ColourMode::None, PictureKind::Yuv10, true);
        RecordingUi ui;
        const AviWriter& writer = m_session->Writer();
        FileSizeLimit limit;
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        bool limited = false;
        ui.stopWhen = [&] {
            if (std::chrono::steady_clock::now() > bound) {
                return true;  // only a capture that ignores the failure gets here
            }
            if (!c.fullAtClosing && !limited) {
                limited = limit.Set(writer.FileBytes() + 3 * (8 + 2048) + 100);
            }
            if (c.fullAtClosing && writer.AudioCount() >= 3) {
                limited = limit.Set(writer.FileBytes() + 20);  // the indexes need more
                return true;
            }
            return false;
        };
        Capture(setup, Choose(CompressorChoice::Kind::FullFrames), ui);
        ASSERT_TRUE(limited);
        EXPECT_LT(std::chrono::steady_clock::now(), bound) << "the failure did not end it";
        EXPECT_EQ(ui.messages, (std::vector<std::string>{kMessageDiskFull}));
        EXPECT_EQ(ui.statuses, (std::vector<std::string>{"Creating AVI file", "Connecting",
                                                         "Capturing", "Closing"}));
        EXPECT_FALSE(ui.statusOpen);
        EXPECT_FALSE(m_session->Link().IsOpen());
        const int blocks = writer.AudioCount();
        if (c.fullAtClosing) {
            EXPECT_GE(blocks, 3);
        } else {
            EXPECT_EQ(blocks, 3);
        }
        ASSERT_TRUE(limit.Set(RLIM_INFINITY));
        EXPECT_EQ(PacketBytes(m_path, "a:0"), static_cast<long long>(blocks) * 2048);
        EXPECT_EQ(DecodeErrors(m_path), "");
        fs::remove(m_path);
    }
}

// A capture that ends after one frame has no interval to measure: the nominal rate stands.
TEST_F(CaptureTest, AOneFrameCaptureKeepsTheNominalRate) {
    StartSim();
    CameraSetup setup = MakeCameraSetup(ColourMode::None, PictureKind::Yuv10, true);
    RecordingUi ui;
    ui.stopAfterFrames = 1;
    Capture(setup, Choose(CompressorChoice::Kind::FullFrames), ui);
    ASSERT_TRUE(ui.messages.empty()) << ui.messages.front();
    auto video = ProbeStream(m_path, "v:0");
    EXPECT_EQ(video["nb_read_packets"], "1");
    EXPECT_EQ(video["r_frame_rate"], "61/10");
    EXPECT_EQ(DecodeErrors(m_path), "");
}

// What a path names before the capture, and whether it is still there afterwards.
std::string KindOf(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
        return "nothing";
    }
    switch (info.st_mode & S_IFMT) {
        case S_IFREG:
            return "file";
        case S_IFDIR:
            return "folder";
        case S_IFIFO:
            return "fifo";
        case S_IFCHR:
            return "device";
        case S_IFSOCK:
            return "socket";
        case S_IFLNK:
            return "link";
        default:
            return "other";
    }
}

bool MakeSocketAt(const std::string& path, int* fd) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        return false;
    }
    path.copy(address.sun_path, path.size());
    *fd = socket(AF_UNIX, SOCK_STREAM, 0);
    return *fd >= 0 && bind(*fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

// Only a regular file is recorded into: anything else is refused before any question, left as
// it was, and the robot is not asked.
TEST_F(CaptureTest, APathThatIsNoRegularFileIsRefusedAndLeftAlone) {
    StartSim();
    struct Case {
        const char* kind;
        std::function<bool(const std::string&)> make;
    };
    int socketFd = -1;
    const Case cases[] = {
        {"fifo", [](const std::string& p) { return mkfifo(p.c_str(), 0644) == 0; }},
        {"folder", [](const std::string& p) { return mkdir(p.c_str(), 0755) == 0; }},
        // A full device, as /dev/full is: every write to it fails, and it must outlive the refusal.
        {"device",
         [](const std::string& p) { return mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0; }},
        {"socket", [&socketFd](const std::string& p) { return MakeSocketAt(p, &socketFd); }},
        {"link", [](const std::string& p) { return symlink("no-such-file", p.c_str()) == 0; }},
    };
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::string path = m_dir + "/" + c.kind + ".avi";
        if (!c.make(path)) {
            ASSERT_EQ(std::string(c.kind), "device") << std::strerror(errno);
            std::cout << "[ SKIPPED  ] mknod is not permitted here: " << std::strerror(errno)
                      << "\n";
            continue;
        }
        ++made;
        CameraSetup setup = MakeCameraSetup(ColourMode::None, PictureKind::Yuv10, false);
        RecordingUi ui;
        RunCapture(*m_session, setup, m_address, path, Choose(CompressorChoice::Kind::FullFrames),
                   ui);
        EXPECT_EQ(ui.messages, (std::vector<std::string>{"Can't create AVI file '" + path +
                                                         "': not a regular file"}));
        EXPECT_TRUE(ui.statuses.empty());
        EXPECT_EQ(KindOf(path), c.kind) << "what the path named was touched";
    }
    if (socketFd >= 0) {
        close(socketFd);
    }
    EXPECT_EQ(m_sim->ConnectionsServed(), 0);
    // Nothing of ours was left beside them either.
    int entries = 0;
    for (const auto& entry : fs::directory_iterator(m_dir)) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, made);
}

// A link to a regular file is the user's way of naming that file: the recording replaces the
// file it leads to, and the link stays a link.
TEST_F(CaptureTest, ALinkToAFileRecordsIntoThatFileAndStaysALink) {
    StartSim();
    const std::string target = m_dir + "/target.avi";
    { std::ofstream(target) << "old"; }
    const std::string link = m_dir + "/link.avi";
    ASSERT_EQ(symlink("target.avi", link.c_str()), 0);
    CameraSetup setup = MakeCameraSetup(ColourMode::None, PictureKind::Yuv10, false);
    RecordingUi ui;
    ui.frameStats = &m_session->Stats();
    ui.stopAfterFrames = 2;
    RunCapture(*m_session, setup, m_address, link, Choose(CompressorChoice::Kind::FullFrames), ui);
    EXPECT_EQ(ui.messages, (std::vector<std::string>{"File exists, replace ?"}));
    EXPECT_EQ(KindOf(link), "link");
    EXPECT_EQ(KindOf(target), "file");
    EXPECT_EQ(ProbeStream(target, "v:0")["nb_read_packets"], "2");
}

}  // namespace
