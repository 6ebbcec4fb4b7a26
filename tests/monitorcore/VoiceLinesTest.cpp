// Guards the voice command and dictionary lines and their lookups in the voice name file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "monitor/core/VoiceLines.h"
#include "tests/monitorcore/SemBody.h"

namespace {

// A voice name file of its own in a fresh folder, removed afterwards.
class VoiceNameFile : public ::testing::Test {
protected:
    // mkdtemp replaces the X's inside the string it is given, so the pattern has to be writable
    // and is copied to m_dir only after the call. Each test gets its own fixture object and so its
    // own folder. If the folder can't be made, the test body is skipped, while TearDown still runs
    // and finds an empty m_dir, for which remove_all does nothing.
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "korva-voice-XXXXXX");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        m_path = (m_dir / kVoiceNameFile).string();
    }
    void TearDown() override {
        std::error_code ignored;
        // The overload with an error code keeps a failed removal from throwing out of TearDown.
        std::filesystem::remove_all(m_dir, ignored);
    }
    // The temporary stream is closed at the end of the statement, so the text is on file before
    // the next VoiceNames::Read. Opening it truncates the file: a second Write replaces the first.
    void Write(const std::string& text) const { std::ofstream(m_path) << text; }
    [[nodiscard]] std::string MissingPath() const { return (m_dir / "NOFILE.INI").string(); }

    std::filesystem::path m_dir;
    std::string m_path;
};

// Number 5 has a different name in each command section, so a lookup in the wrong section shows.
// The dictionary section is in small letters and one key has blanks around its equals sign; the
// tests still expect "hello" for word 17, so neither may matter to the lookup. The last line's
// newline lets a test append a section.
const char kNames[] =
    "[VCMD_210AW01E]\n"
    "TITLE=English\n"
    "5=Sit down\n"
    "6=\n"
    "[vdic_210aw01e]\n"
    "17 = hello\n"
    "-4=minus four\n"
    "[VCMD_220AW01J]\n"
    "5=Suwatte\n";

// The sub code holds the command number in its low 16 bits and the mark in its high 16 bits:
// 0x00020005 is command 5 with mark 2, the one mark that adds " - SCOLD".
SemBody VoiceBody(std::uint32_t subCode) {
    return MakeSemBody({.code = kVoiceEventCode, .subCode = subCode});
}

// Lays out entries of 8 bytes, the word's number first and its time 4 bytes later, both
// little-endian. A negative number keeps its bits through the cast: -4 is stored as 0xFFFFFFFC.
// Entries not given stay zero. The loop has no bound of its own, so callers must pass no more
// entries than kVoiceDictBytes holds.
std::array<std::uint8_t, kVoiceDictBytes> DictRecord(
    const std::vector<std::pair<std::int32_t, std::uint32_t>>& entries) {
    std::array<std::uint8_t, kVoiceDictBytes> record{};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        WriteLe32(record.data() + i * 8, static_cast<std::uint32_t>(entries[i].first));
        WriteLe32(record.data() + i * 8 + 4, entries[i].second);
    }
    return record;
}

TEST_F(VoiceNameFile, VoiceCommandLinesNameTheCommandOrShowItsNumber) {
    Write(kNames);
    struct Case {
        const char* what;
        std::uint32_t subCode;
        std::string stickCode;
        std::string line;
    };
    const Case cases[] = {
        {"named, favourable", 0x00010005, "210AW01E", "VCmd#5 Sit down"},
        {"named, scolding", 0x00020005, "210AW01E", "VCmd#5 Sit down - SCOLD"},
        {"named, no mark", 0x00000005, "210AW01E", "VCmd#5 Sit down"},
        {"unknown mark is no scolding", 0x00030005, "210AW01E", "VCmd#5 Sit down"},
        {"other stick's section", 0x00010005, "220AW01J", "VCmd#5 Suwatte"},
        {"empty value counts as missing", 0x00010006, "210AW01E", "VCmd#6 ?? 6 ??"},
        {"key missing", 0x00020007, "210AW01E", "VCmd#7 ?? 7 ?? - SCOLD"},
        {"section missing", 0x00010005, "210AW06G", "VCmd#5 ?? 5 ??"},
        {"largest command number", 0x0001FFFF, "210AW01E", "VCmd#65535 ?? 65535 ??"},
    };
    for (const Case& c : cases) {
        const SemBody body = VoiceBody(c.subCode);
        EXPECT_EQ(VoiceCommandLine(body.data(), VoiceNames::Read(m_path, c.stickCode)), c.line)
            << c.what;
    }
}

TEST_F(VoiceNameFile, VoiceCommandLinesWithoutTheFileShowNumbers) {
    const SemBody body = VoiceBody(0x00020005);
    EXPECT_EQ(VoiceCommandLine(body.data(), VoiceNames::Read(MissingPath(), "210AW01E")),
              "VCmd#5 ?? 5 ?? - SCOLD");
}

TEST_F(VoiceNameFile, OtherEventsGiveNoVoiceCommandLine) {
    Write(kNames);
    // The sub code is one that names "Sit down" under the voice code, so the event code alone
    // decides that there is no line.
    for (const std::uint32_t code : {0x00020101U, 0x00010302U, 0x00060301U, 0U}) {
        const SemBody body = MakeSemBody({.code = code, .subCode = 0x00010005});
        EXPECT_EQ(VoiceCommandLine(body.data(), VoiceNames::Read(m_path, "210AW01E")), std::nullopt)
            << code;
    }
}

TEST_F(VoiceNameFile, LostVoiceRecordsAreListedToo) {
    Write(kNames);
    // Only the status differs from an ordinary record of command 5, and the line expected is the
    // same.
    const SemBody body = MakeSemBody({.code = kVoiceEventCode, .subCode = 0x00010005, .status = 2});
    EXPECT_EQ(VoiceCommandLine(body.data(), VoiceNames::Read(m_path, "210AW01E")),
              "VCmd#5 Sit down");
}

TEST_F(VoiceNameFile, DictionaryLinesShowNameIdAndTimeSinceTheFirstEntry) {
    Write(kNames);
    // Times are shown as the difference from the first entry's, divided by 100 with the fraction
    // dropped: 4750 - 5000 = -250 gives -2, 5099 gives 0 and 5100 gives 1. Zero entries are not
    // skipped: the one given and the five left empty each show (0 - 5000) / 100 = -50.
    const auto record = DictRecord({{17, 5000}, {3, 4750}, {-4, 5099}, {17, 5100}, {0, 0}});
    const std::vector<std::string> expected = {
        "hello 17 (0)",    "?? 3 ?? 3 (-2)",  "minus four -4 (0)", "hello 17 (1)",
        "?? 0 ?? 0 (-50)", "?? 0 ?? 0 (-50)", "?? 0 ?? 0 (-50)",   "?? 0 ?? 0 (-50)",
        "?? 0 ?? 0 (-50)", "?? 0 ?? 0 (-50)",
    };
    EXPECT_EQ(DictionaryLines(record.data(), VoiceNames::Read(m_path, "210AW01E")), expected);
}

TEST_F(VoiceNameFile, DictionaryLinesWithoutTheFileShowNumbers) {
    const auto record = DictRecord({{17, 5000}, {3, 4750}});
    const auto lines = DictionaryLines(record.data(), VoiceNames::Read(MissingPath(), "210AW01E"));
    // Stops the test on a wrong count, before the lines are indexed.
    ASSERT_EQ(lines.size(), 10U);
    EXPECT_EQ(lines[0], "?? 17 ?? 17 (0)");
    EXPECT_EQ(lines[1], "?? 3 ?? 3 (-2)");
}

TEST_F(VoiceNameFile, DictionaryTimesWrapInThirtyTwoBitsAndTruncateTowardZero) {
    // The first time is the largest signed 32-bit value, so later times cross the sign boundary.
    // The difference has to be taken modulo 2^32 and then read as signed: 0x80000000 - 0x7FFFFFFF
    // is 1, while 0xFFFFFFFF - 0x7FFFFFFF is 0x80000000, read as -2147483648 and shown as
    // -21474836.
    const auto record = DictRecord({{1, 0x7FFFFFFF},
                                    {2, 0x80000000},    // one tick after the largest time
                                    {3, 0x7FFFFF9C},    // 99 before: -0.99 truncates to 0
                                    {4, 0x7FFFFF9A},    // 101 before: -1.01 truncates to -1
                                    {5, 0xFFFFFFFF}});  // 2^31 after: wraps to the most negative
    const auto lines = DictionaryLines(record.data(), VoiceNames::Read(MissingPath(), "X"));
    EXPECT_EQ(lines[1], "?? 2 ?? 2 (0)");
    EXPECT_EQ(lines[2], "?? 3 ?? 3 (0)");
    EXPECT_EQ(lines[3], "?? 4 ?? 4 (-1)");
    EXPECT_EQ(lines[4], "?? 5 ?? 5 (-21474836)");
}

TEST_F(VoiceNameFile, LanguageTitleComesFromTheStickSectionOrDefaults) {
    Write(kNames + std::string("[VCMD_220AW02E]\nTITLE=\n"));
    EXPECT_EQ(VoiceNames::Read(m_path, "210AW01E").Title(), "English");
    EXPECT_EQ(VoiceNames::Read(m_path, "220AW01J").Title(), "Unknown Lang");  // no TITLE key
    EXPECT_EQ(VoiceNames::Read(m_path, "220AW02E").Title(), "Unknown Lang");  // empty TITLE
    EXPECT_EQ(VoiceNames::Read(m_path, "210AW06G").Title(), "Unknown Lang");  // no section
    EXPECT_EQ(VoiceNames::Read(MissingPath(), "210AW01E").Title(), "Unknown Lang");
}

TEST_F(VoiceNameFile, NamesKeepAtMostSixtyThreeCharacters) {
    // The limit applies to the name alone, not to the finished line, which here has 7 + 63 + 8 =
    // 78 characters.
    const std::string longName(80, 'n');
    Write("[VCMD_210AW01E]\n5=" + longName + "\nTITLE=" + longName + "\n");
    const SemBody body = VoiceBody(0x00020005);
    EXPECT_EQ(VoiceCommandLine(body.data(), VoiceNames::Read(m_path, "210AW01E")),
              "VCmd#5 " + std::string(63, 'n') + " - SCOLD");
    EXPECT_EQ(VoiceNames::Read(m_path, "210AW01E").Title(), std::string(63, 'n'));
}

}  // namespace
