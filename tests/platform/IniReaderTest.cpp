// Guards the INI reader: case-blind sections and keys, trimming, the 63-character cut, defaults.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/IniReader.h"

namespace {

// Looks values up by section and key, in a text held in memory and once in a file on disk. The
// sample mixes both line endings, pads keys and values with spaces, and repeats the key 5 in two
// sections, so a search that ignored the section would give the wrong text.
const char kSample[] =
    "; voice names\n"
    "[VCMD_210AW01E]\r\n"
    "TITLE = English commands  \r\n"
    "5=Sit down\n"
    "empty=\n"
    "[vdic_210aw01e]\n"
    "17 =  ball\n"
    "[Other]\n"
    "5=not this one\n";

struct Case {
    const char* section;
    const char* key;
    const char* expected;
};

TEST(IniReader, FindsValuesWithoutRegardToCaseAndTrimsThem) {
    // An entry with nothing after its equals sign counts as found and gives an empty text; the
    // default is for a missing key or section.
    const Case cases[] = {
        {"VCMD_210AW01E", "TITLE", "English commands"},
        {"vcmd_210aw01e", "title", "English commands"},
        {"VCMD_210AW01E", "5", "Sit down"},
        {"VDIC_210AW01E", "17", "ball"},
        {"Other", "5", "not this one"},
        {"VCMD_210AW01E", "empty", ""},
        {"VCMD_210AW01E", "6", "<default>"},
        {"VCMD_220AW01J", "TITLE", "<default>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindIniValue(kSample, c.section, c.key, "<default>"), c.expected)
            << c.section << "/" << c.key;
    }
}

TEST(IniReader, KeepsAtMostOneCharacterLessThanTheBuffer) {
    const std::string longValue(100, 'x');
    const std::string text = "[S]\nk=" + longValue + "\n";
    // A limit of n keeps n - 1 characters, so 10 gives 9. The caller's default is cut in the same
    // way as a stored value.
    EXPECT_EQ(FindIniValue(text, "S", "k", ""), std::string(63, 'x'));
    EXPECT_EQ(FindIniValue(text, "S", "k", "", 10), std::string(9, 'x'));
    EXPECT_EQ(FindIniValue(text, "S", "missing", longValue), std::string(63, 'x'));
}

TEST(IniReader, MissingFileGivesTheDefault) {
    EXPECT_EQ(ReadIniString("/nonexistent/KORVADAT.INI", "VCMD_X", "TITLE", "Unknown Lang"),
              "Unknown Lang");
}

TEST(IniReader, ReadsAFileFromDisk) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("ini-reader-" + std::to_string(::getpid()) + ".ini");
    // The unnamed stream closes at the end of this statement, so the text is on disk before it is
    // read.
    std::ofstream(path) << kSample;
    EXPECT_EQ(ReadIniString(path.string(), "VCMD_210AW01E", "5", ""), "Sit down");
    std::filesystem::remove(path);
}

}  // namespace
