// Guards an unattended recording on a disk that fills up or under a file-size limit: the failed
// write is reported on standard error when it happens, nothing more is written, the file reads
// whole up to its last chunk, and the run ends with 1; and how a recording takes its file: an
// existing one only with --overwrite and only once the recording has started.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "KorvaBuildInfo.h"

#include "record/McapReader.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr auto kWaitLimit = std::chrono::seconds(40);  // a busy machine's worst case, never met

std::uint64_t SizeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

struct ReadBack {
    std::size_t messages = 0;
    bool damaged = false;
    bool reachedDataEnd = false;
};

ReadBack ReadRecording(const std::string& path) {
    ReadBack result;
    McapReader reader;
    if (!reader.Open(path)) {
        return result;
    }
    McapReader::Message message;
    while (reader.Next(message)) {
        ++result.messages;
    }
    result.damaged = reader.Damaged();
    result.reachedDataEnd = reader.ReachedDataEnd();
    return result;
}

// From now on the running program's files may not grow past bytes.
bool LimitFileSize(qint64 pid, std::uint64_t bytes) {
    rlimit limit{};
    if (::prlimit(static_cast<pid_t>(pid), RLIMIT_FSIZE, nullptr, &limit) != 0) {
        return false;
    }
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    return ::prlimit(static_cast<pid_t>(pid), RLIMIT_FSIZE, &limit, nullptr) == 0;
}

// Korvalis as an unattended run starts it: offscreen, sound through SDL's disk driver, a
// profile of its own, in folder.
void PrepareKorvalis(QProcess& process, const std::filesystem::path& folder) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("disk"));
    environment.insert(QStringLiteral("SDL_DISKAUDIOFILE"), QStringLiteral("/dev/null"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       QString::fromStdString((folder / "config").string()));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(QString::fromStdString(folder.string()));
}

// An unattended run recording into path, ended after quitAfter seconds.
QStringList RecordingRun(const RunningSim& sim, const std::string& path, const char* quitAfter) {
    return {"--address",
            QString::fromStdString(DottedText(sim.address)),
            "--connect",
            "--poll",
            "100",
            "--quit-after",
            quitAfter,
            "--record",
            QString::fromStdString(path)};
}

// As `ulimit -f` leaves a shell's children: no file may grow past bytes, and SIGXFSZ, the
// signal a write past the limit raises, at its default (the end of the program). Run in the
// child between fork and exec.
std::uint64_t s_childFileLimit = 0;
void LimitTheChildsFileSize() {
    std::signal(SIGXFSZ, SIG_DFL);
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0) {
        limit.rlim_cur = static_cast<rlim_t>(s_childFileLimit);
        (void)::setrlimit(RLIMIT_FSIZE, &limit);
    }
}

std::string Content(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The names in folder, its profile folder left out.
std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename() != "config") {
            names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(KorvalisRecording, AFullDiskIsReportedWhenItHappensAndTheRunExitsWithOne) {
    RunningSim sim = StartSimOnUniqueAddress();
    ASSERT_TRUE(sim.Started());
    const std::filesystem::path folder = MakeTempDir();
    ASSERT_FALSE(folder.empty());
    const std::string path = (folder / "full.mcap").string();

    QProcess process;
    PrepareKorvalis(process, folder);
    process.start(QStringLiteral(KORVA_BUILD_DIR "/monitor/Korvalis"),
                  RecordingRun(sim, path, "120"));
    ASSERT_TRUE(process.waitForStarted(10000));

    // A whole chunk in the file first (one ends every 2 s of replies), then the disk is full.
    const auto chunkDeadline = std::chrono::steady_clock::now() + kWaitLimit;
    while (ReadRecording(path).messages == 0 && std::chrono::steady_clock::now() < chunkDeadline &&
           process.state() == QProcess::Running) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_GT(ReadRecording(path).messages, 0u) << process.readAllStandardError().toStdString();
    ASSERT_TRUE(LimitFileSize(process.processId(), SizeOf(path) + 1));

    const QByteArray message = "AIBO Korvalis!: The recording " + QByteArray::fromStdString(path) +
                               " stopped: file too large.\n"
                               "AIBO Korvalis!: What was recorded until then is kept.\n";
    QByteArray err;
    const auto messageDeadline = std::chrono::steady_clock::now() + kWaitLimit;
    while (!err.contains(message) && std::chrono::steady_clock::now() < messageDeadline &&
           process.state() == QProcess::Running) {
        process.waitForReadyRead(200);
        err += process.readAllStandardError();
    }
    ASSERT_TRUE(err.contains(message)) << err.toStdString();
    EXPECT_EQ(process.state(), QProcess::Running) << "the message came only at the end";
    const std::uint64_t sizeAtMessage = SizeOf(path);

    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(20000));
    err += process.readAllStandardError();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_EQ(err.count(message), 1) << err.toStdString();
    EXPECT_FALSE(err.contains("Cannot save")) << err.toStdString();

    EXPECT_EQ(SizeOf(path), sizeAtMessage) << "written after the failure";
    const ReadBack file = ReadRecording(path);
    EXPECT_GT(file.messages, 0u);
    EXPECT_FALSE(file.damaged) << "a part of a record was left after the last whole one";
    EXPECT_FALSE(file.reachedDataEnd);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// `ulimit -f 500` then a recording: the write past the limit ends the recording with its
// message, as a full disk does, instead of SIGXFSZ killing the program mid-chunk.
TEST(KorvalisRecording, AFileSizeLimitStopsTheRecordingWithItsMessageNotASignal) {
    RunningSim sim = StartSimOnUniqueAddress();
    ASSERT_TRUE(sim.Started());
    const std::filesystem::path folder = MakeTempDir();
    ASSERT_FALSE(folder.empty());
    const std::string path = (folder / "k.mcap").string();
    constexpr std::uint64_t kLimit = 256 * 1024;  // a few chunks of a poll every 100 ms

    QProcess process;
    PrepareKorvalis(process, folder);
    s_childFileLimit = kLimit;
    process.setChildProcessModifier(LimitTheChildsFileSize);
    process.start(QStringLiteral(KORVA_BUILD_DIR "/monitor/Korvalis"),
                  RecordingRun(sim, path, "120"));
    ASSERT_TRUE(process.waitForStarted(10000));

    const QByteArray message = "AIBO Korvalis!: The recording " + QByteArray::fromStdString(path) +
                               " stopped: file too large.\n"
                               "AIBO Korvalis!: What was recorded until then is kept.\n";
    QByteArray err;
    const auto deadline = std::chrono::steady_clock::now() + 2 * kWaitLimit;
    while (!err.contains(message) && std::chrono::steady_clock::now() < deadline &&
           process.state() == QProcess::Running) {
        process.waitForReadyRead(200);
        err += process.readAllStandardError();
    }
    ASSERT_EQ(process.state(), QProcess::Running)
        << (process.exitStatus() == QProcess::CrashExit ? "killed by a signal: " : "ended: ")
        << err.toStdString();
    ASSERT_TRUE(err.contains(message)) << err.toStdString();

    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(20000));
    err += process.readAllStandardError();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_EQ(err.count(message), 1) << err.toStdString();

    EXPECT_LE(SizeOf(path), kLimit);
    const ReadBack file = ReadRecording(path);
    EXPECT_GT(file.messages, 0u);
    EXPECT_FALSE(file.damaged) << "a part of a record was left after the last whole one";
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// --record takes an existing file only with --overwrite, and only once the recording runs, so
// that a refused run or a failed start leaves the old file whole and nothing beside it. A failed
// start says why.
TEST(KorvalisRecording, AnExistingFileIsReplacedOnlyWithOverwriteAndOnlyOnceTheRecordingStarts) {
    enum class Left { OldFile, Recording, Nothing };
    const struct {
        const char* what;
        const char* name;  // in the run's folder
        bool existing;     // an old file is there
        QStringList extra;
        std::uint64_t fileLimit;  // bytes, 0 for none
        int exitCode;
        const char* err;  // %1 the path; all of standard error
        Left left;
    } cases[] = {
        {"an existing file, no --overwrite",
         "k.mcap",
         true,
         {},
         0,
         1,
         "Korvalis: cannot record to '%1': File exists (give --overwrite to replace it)\n",
         Left::OldFile},
        {"an existing file, --overwrite",
         "k.mcap",
         true,
         {"--overwrite"},
         0,
         0,
         "",
         Left::Recording},
        {"the channels past the file-size limit",
         "k.mcap",
         true,
         {"--overwrite"},
         256,
         1,
         "AIBO Korvalis!: Cannot record to %1.\nAIBO Korvalis!: File too large.\n",
         Left::OldFile},
        {"a folder that is not there",
         "missing/k.mcap",
         false,
         {},
         0,
         1,
         "AIBO Korvalis!: Cannot record to %1.\nAIBO Korvalis!: No such file or directory.\n",
         Left::Nothing},
    };
    const std::string old = "an earlier recording";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunningSim sim = StartSimOnUniqueAddress();
        ASSERT_TRUE(sim.Started());
        const std::filesystem::path folder = MakeTempDir();
        ASSERT_FALSE(folder.empty());
        const std::string path = (folder / c.name).string();
        if (c.existing) {
            std::ofstream(path) << old;
        }
        const std::vector<std::string> before = FilesIn(folder);

        QProcess process;
        PrepareKorvalis(process, folder);
        if (c.fileLimit > 0) {
            s_childFileLimit = c.fileLimit;
            process.setChildProcessModifier(LimitTheChildsFileSize);
        }
        process.start(QStringLiteral(KORVA_BUILD_DIR "/monitor/Korvalis"),
                      RecordingRun(sim, path, "2") << c.extra);
        ASSERT_TRUE(process.waitForStarted(10000));
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), c.exitCode);
        EXPECT_EQ(process.readAllStandardError().toStdString(),
                  QString::fromUtf8(c.err).arg(QString::fromStdString(path)).toStdString());

        EXPECT_EQ(FilesIn(folder), before) << "a file left beside it";
        switch (c.left) {
            case Left::OldFile:
                EXPECT_EQ(Content(path), old);
                break;
            case Left::Recording: {
                const ReadBack file = ReadRecording(path);
                EXPECT_GT(file.messages, 0u);
                EXPECT_TRUE(file.reachedDataEnd);
                break;
            }
            case Left::Nothing:
                EXPECT_FALSE(std::filesystem::exists(path));
                break;
        }
        if (c.exitCode != 0) {
            EXPECT_TRUE(sim->Received().empty()) << "connected although it could not record";
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
}
