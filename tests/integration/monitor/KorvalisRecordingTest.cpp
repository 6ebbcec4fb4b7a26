// Guards an unattended recording on a disk that fills up: the failed write is reported on
// standard error when it happens, nothing more is written, the file reads whole up to its last
// chunk, and the run ends with 1.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <chrono>
#include <csignal>
#include <filesystem>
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

}  // namespace

TEST(KorvalisRecording, AFullDiskIsReportedWhenItHappensAndTheRunExitsWithOne) {
    RunningSim sim = StartSimOnUniqueAddress();
    ASSERT_TRUE(sim.Started());
    const std::filesystem::path folder = MakeTempDir();
    ASSERT_FALSE(folder.empty());
    const std::string path = (folder / "full.mcap").string();

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("disk"));
    environment.insert(QStringLiteral("SDL_DISKAUDIOFILE"), QStringLiteral("/dev/null"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       QString::fromStdString((folder / "config").string()));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(QString::fromStdString(folder.string()));
    // A write past the limit then fails with EFBIG, as on a full disk, instead of a signal.
    process.setChildProcessModifier([] { std::signal(SIGXFSZ, SIG_IGN); });
    process.start(
        QStringLiteral(KORVA_BUILD_DIR "/monitor/Korvalis"),
        {"--address", QString::fromStdString(DottedText(sim.address)), "--connect", "--poll", "100",
         "--quit-after", "120", "--record", QString::fromStdString(path)});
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
