// Guards how the monitor starts the camera tool: the program file itself, found beside the
// monitor, in the installed programs' folder or on PATH, run without a shell, so nothing in
// its name or arguments is ever run as a command.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "monitor/ui/KorvaDoc.h"
#include "platform/ProgramLauncher.h"
#include "tests/boundaries/ChildProgram.h"
#include "tests/guisupport/MessageRecorder.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A temporary folder that is both the current folder (where a command slipped through a shell
// would touch its file) and the front of PATH (where the fake programs are).
class LaunchFolder : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = MakeTempDir();
        ASSERT_FALSE(m_dir.empty());
        m_oldPath = qgetenv("PATH");
        qputenv("PATH", QByteArray::fromStdString(m_dir) + ':' + m_oldPath);
        m_oldDir = fs::current_path();
        fs::current_path(m_dir);
    }
    void TearDown() override {
        fs::current_path(m_oldDir);
        qputenv("PATH", m_oldPath);
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    // A program under this exact name (in folder, by default the test's own) that writes its
    // arguments one a line to "args", then its $0 and argument count to "ran".
    void MakeFakeProgram(const std::string& name, std::string folder = {}) {
        if (folder.empty()) {
            folder = m_dir;
        }
        const std::string path = folder + '/' + name;
        std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << m_dir
                            << "/args'\nprintf '%s %s\\n' \"$0\" \"$#\" > '" << m_dir
                            << "/ran.tmp'\nmv '" << m_dir << "/ran.tmp' '" << m_dir << "/ran'\n";
        ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
    }
    [[nodiscard]] std::string WaitForRun() const {
        const std::string marker = m_dir + "/ran";
        (void)WaitUntil([&] { return fs::exists(marker); }, 10s);
        return ReadTextFile(marker);
    }

    std::string m_dir;
    QByteArray m_oldPath;
    fs::path m_oldDir;
};

class ProgramNames : public LaunchFolder, public ::testing::WithParamInterface<const char*> {};

// Through a shell, each of these names would run "touch pwned" (and not find the program).
TEST_P(ProgramNames, AreRunAsTheFileOfThatNameAndNeverAsCommands) {
    const std::string name = GetParam();
    MakeFakeProgram(name);
    ASSERT_TRUE(StartProgramDetached(QString::fromStdString(name)));

    EXPECT_EQ(WaitForRun(), m_dir + '/' + name + " 0\n");
    std::this_thread::sleep_for(200ms);  // time for a stray command to have run too
    EXPECT_FALSE(fs::exists(m_dir + "/pwned"));
}

INSTANTIATE_TEST_SUITE_P(ShellMetacharacters, ProgramNames,
                         ::testing::Values("Lumivor;touch pwned", "Lumivor$(touch pwned)",
                                           "Lumivor`touch pwned`", "Lumivor|touch pwned",
                                           "Lumivor && touch pwned", "Lumivor\ntouch pwned"));

TEST_F(LaunchFolder, AProgramThatIsNowhereIsReportedAndNothingRuns) {
    EXPECT_FALSE(StartProgramDetached(QStringLiteral("Lumivor;touch pwned")));
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(fs::exists(m_dir + "/pwned"));
}

// The monitor's own command: it starts the camera tool with the robot's address, and closes
// its link first (the robot serves one client at a time).
TEST_F(LaunchFolder, TheMonitorStartsTheCameraToolWithTheRobotsAddress) {
    MakeFakeProgram("Lumivor");
    MessageRecorder messages;
    CKorvaDoc document;
    document.Session().Options().address = {192, 168, 0, 7};
    bool started = false;
    QObject::connect(&document, &CKorvaDoc::CameraToolLaunched, [&](bool ok) { started = ok; });
    document.OnLaunchCamera();
    EXPECT_EQ(WaitForRun(), m_dir + "/Lumivor 2\n");
    EXPECT_EQ(ReadTextFile(m_dir + "/args"), "--address\n192.168.0.7\n");
    EXPECT_TRUE(started);
    EXPECT_FALSE(document.Session().IsOpen());
    EXPECT_TRUE(messages.Texts().isEmpty());
}

TEST_F(LaunchFolder, TheCameraToolThatCannotBeFoundIsReported) {
    qputenv("PATH", QByteArray::fromStdString(m_dir));
    MessageRecorder messages;
    CKorvaDoc document;
    bool started = true;
    QObject::connect(&document, &CKorvaDoc::CameraToolLaunched, [&](bool ok) { started = ok; });
    document.OnLaunchCamera();
    EXPECT_FALSE(started);
    ASSERT_EQ(messages.Texts().size(), 1);
    EXPECT_TRUE(
        messages.Texts()[0].startsWith("Cannot start Lumivor: no program named Lumivor in "))
        << messages.Texts()[0].toStdString();
}

// The first folder that holds an executable of that name wins; PATH comes last.
TEST_F(LaunchFolder, ProgramsAreLookedForInTheFoldersInTurnThenOnPath) {
    const std::string beside = MakeTempDir();
    const std::string installed = MakeTempDir();
    MakeFakeProgram("Lumivor", installed);
    MakeFakeProgram("Lumivor");                             // on PATH
    std::ofstream(beside + "/Lumivor") << "not a program";  // not executable: passed over
    const QString besideDir = QString::fromStdString(beside);
    const QString installedDir = QString::fromStdString(installed);
    EXPECT_EQ(FindProgram("Lumivor", {besideDir, installedDir}),
              QString::fromStdString(installed + "/Lumivor"));
    EXPECT_EQ(FindProgram("Lumivor", {besideDir}), QString::fromStdString(m_dir + "/Lumivor"));
    MakeFakeProgram("Lumivor", beside);
    EXPECT_EQ(FindProgram("Lumivor", {besideDir, installedDir}),
              QString::fromStdString(beside + "/Lumivor"));
    std::error_code ignored;
    fs::remove_all(beside, ignored);
    fs::remove_all(installed, ignored);
}

}  // namespace
