// Guards where the voice name file is looked for, and that the sample file names everything
// the simulator's robot says.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "monitor/core/VoiceLines.h"
#include "monitor/core/VoiceNameFile.h"
#include "platform/IniReader.h"
#include "robotsim/EventSource.h"
#include "robotsim/VoiceDictionary.h"

namespace fs = std::filesystem;

namespace {

// Builds four folders and makes "current" the working directory, while the other three reach the
// search through Folders(). PutFile writes a file whose title is its folder's name, so FoundIn can
// tell which candidate won by reading the title back. The working directory belongs to the whole
// process, so these tests can't share a process with threads that rely on it.
class VoiceNameSearch : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "korva-search-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        m_previous = fs::current_path();
        for (const char* folder : {"current", "config", "program", "installed"}) {
            fs::create_directory(m_root / folder);
        }
        fs::current_path(m_root / "current");
    }
    void TearDown() override {
        // The process has to leave the folder before it is removed; otherwise later tests would
        // start in a working directory that no longer exists.
        fs::current_path(m_previous);
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }
    [[nodiscard]] VoiceNameFolders Folders() const {
        return {(m_root / "config").string(), (m_root / "program").string(),
                (m_root / "installed").string()};
    }
    void PutFile(const char* folder) const {
        std::ofstream(m_root / folder / kVoiceNameFile) << "[VCMD_X]\nTITLE=" << folder << '\n';
    }
    // The title of the file found, which names its folder; "" when none is found.
    [[nodiscard]] std::string FoundIn() const {
        const std::string path = FindVoiceNameFile(VoiceNameFileCandidates(Folders()));
        return path.empty() ? std::string() : ReadIniTitle(path);
    }
    // The stick code "X" matches the [VCMD_X] section that PutFile writes.
    static std::string ReadIniTitle(const std::string& path) {
        return VoiceNames::Read(path, "X").Title();
    }

    fs::path m_root;
    fs::path m_previous;
};

}  // namespace

TEST_F(VoiceNameSearch, TheFirstFolderHoldingTheFileWins) {
    const struct {
        std::vector<const char*> holding;
        const char* found;  // "" for none
    } cases[] = {
        {{}, ""},
        {{"installed"}, "installed"},
        {{"program", "installed"}, "program"},
        {{"config", "program", "installed"}, "config"},
        {{"current", "config", "program", "installed"}, "current"},
        {{"current", "installed"}, "current"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.found);
        for (const char* folder : {"current", "config", "program", "installed"}) {
            // Clears what the previous case left. Removing a file that isn't there is no error, so
            // the first round passes too.
            fs::remove(m_root / folder / kVoiceNameFile);
        }
        for (const char* folder : c.holding) {
            PutFile(folder);
        }
        EXPECT_EQ(FoundIn(), c.found);
    }
}

TEST_F(VoiceNameSearch, CurrentFolderIsLookedUpAsItIsWhenAsked) {
    PutFile("program");
    // The list is built once, before "current" holds a file, and serves both lookups below. Its
    // first entry is relative and is checked at each lookup, which is why the same list later
    // gives another answer.
    const std::vector<std::string> candidates = VoiceNameFileCandidates(Folders());
    EXPECT_EQ(candidates.front(), "./KORVADAT.INI");
    EXPECT_EQ(FindVoiceNameFile(candidates), (m_root / "program" / kVoiceNameFile).string());
    // A file that appears in the working folder later is taken from then on.
    PutFile("current");
    EXPECT_EQ(FindVoiceNameFile(candidates), "./KORVADAT.INI");
}

TEST_F(VoiceNameSearch, SkipsFoldersNotGivenAndFilesThatAreNotReadableFiles) {
    // The folder takes the place of the file in "config", which is searched before "program" and
    // "installed". A check for mere existence would stop here.
    fs::create_directory(m_root / "config" / kVoiceNameFile);  // a folder of that name
    PutFile("installed");
    if (::geteuid() != 0) {  // root reads anything
        PutFile("program");
        ::chmod((m_root / "program" / kVoiceNameFile).c_str(), 0);
    }
    EXPECT_EQ(FoundIn(), "installed");
    // Folders left empty add no candidates, so only the working directory's entry remains.
    EXPECT_EQ(VoiceNameFileCandidates({}), std::vector<std::string>{"./KORVADAT.INI"});
}

TEST(SampleVoiceNameFile, NamesEveryCommandAndWordTheSimulatorSends) {
    const std::string sample = std::string(KORVA_SOURCE_DIR) + "/monitor/KORVADAT.INI";
    const std::string stick = "210AW01E";  // the simulator's default stick and language
    EXPECT_EQ(VoiceNames::Read(sample, stick).Title(), "English (simulator)");
    // Commands count from 1 up to and including kSimVoiceCommandCount, and each number needs an
    // entry in both the command and the dictionary section. The default is "", so a missing key
    // fails just like an empty value.
    for (int command = 1; command <= kSimVoiceCommandCount; ++command) {
        const std::string key = std::to_string(command);
        EXPECT_NE(ReadIniString(sample, "VCMD_" + stick, key, ""), "") << "command " << command;
        EXPECT_NE(ReadIniString(sample, "VDIC_" + stick, key, ""), "") << "word " << command;
    }
    const VoiceDictionary dictionary;
    // Goes by the dictionary's own word numbers, so one outside the command range above would be
    // checked as well.
    for (const VoiceDictionary::Entry& entry : dictionary.Entries()) {
        EXPECT_NE(ReadIniString(sample, "VDIC_" + stick, std::to_string(entry.wordId), ""), "")
            << "word " << entry.wordId;
    }
}
