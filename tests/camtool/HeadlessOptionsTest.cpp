// Guards Lumivor's command line: the dialog by default, the headless commands and their options.
#include <gtest/gtest.h>

#include "camtool/HeadlessOptions.h"

namespace {

// Parses a line that must be accepted. The arguments exclude the program's name, as the empty list
// for the dialog shows. EXPECT is used because ASSERT needs a function returning void, so after a
// refusal the options still come back and the caller's checks go on.
HeadlessOptions Parsed(const std::vector<std::string>& args) {
    HeadlessOptions options;
    std::string error;
    EXPECT_TRUE(ParseHeadlessOptions(args, options, error)) << error;
    return options;
}

TEST(HeadlessOptions, NoArgumentsMeanTheDialog) {
    EXPECT_EQ(Parsed({}).mode, HeadlessOptions::Mode::Dialog);
    EXPECT_EQ(Parsed({"--help"}).mode, HeadlessOptions::Mode::Help);
    EXPECT_EQ(Parsed({"--version"}).mode, HeadlessOptions::Mode::Version);
}

TEST(HeadlessOptions, AnAddressAloneOpensTheDialogWithIt) {
    const HeadlessOptions o = Parsed({"--address", "192.168.7.21"});
    EXPECT_EQ(o.mode, HeadlessOptions::Mode::Dialog);
    // Comparing the optional with a plain address is false when none was given, so no separate
    // check is needed. The extra parentheses keep the commas of the braces from splitting the
    // macro's arguments.
    EXPECT_EQ(o.address, (RobotAddress{192, 168, 7, 21}));
}

TEST(HeadlessOptions, ACaptureTakesEveryOption) {
    const HeadlessOptions o = Parsed({"--capture", "out.avi", "--address", "127.0.0.9", "--jpeg",
                                      "--color", "border", "--no-audio", "--compressor", "mjpeg",
                                      "--quality", "40", "--frames", "12", "--overwrite"});
    EXPECT_EQ(o.mode, HeadlessOptions::Mode::Capture);
    EXPECT_EQ(o.file, "out.avi");
    // A fatal check, since the next line dereferences the optional.
    ASSERT_TRUE(o.address.has_value());
    EXPECT_EQ(*o.address, (RobotAddress{127, 0, 0, 9}));
    EXPECT_EQ(o.pictureKind, PictureKind::Jpeg);
    EXPECT_EQ(o.colourMode, ColourMode::Border);
    EXPECT_FALSE(o.audio);
    EXPECT_EQ(o.compressor.kind, CompressorChoice::Kind::MotionJpeg);
    EXPECT_EQ(o.compressor.quality, 40);
    EXPECT_EQ(o.frames, 12);
    // Giving a frame count leaves the time budget unset, not zero, so the two limits can be told
    // apart.
    EXPECT_FALSE(o.seconds.has_value());
    EXPECT_TRUE(o.overwrite);
}

TEST(HeadlessOptions, DefaultsFollowTheDialog) {
    // A command has to be present for the other options to be accepted, so the defaults are read
    // from a LAN test with only a time budget, which also shows that fractions of a second are
    // taken.
    const HeadlessOptions o = Parsed({"--test-lan", "--seconds", "1.5"});
    EXPECT_EQ(o.mode, HeadlessOptions::Mode::TestLan);
    EXPECT_FALSE(o.address.has_value());
    EXPECT_EQ(o.pictureKind, PictureKind::Yuv10);
    EXPECT_EQ(o.colourMode, ColourMode::None);
    EXPECT_TRUE(o.audio);
    EXPECT_EQ(o.compressor.kind, CompressorChoice::Kind::FullFrames);
    // The fallback of 0 turns a missing budget into a failed comparison instead of an access to an
    // empty optional.
    EXPECT_DOUBLE_EQ(o.seconds.value_or(0), 1.5);
}

TEST(HeadlessOptions, RejectsWhatAScriptShouldNotGetAwayWith) {
    // Each line has one thing wrong with it. Several sit just past a limit: 256 for an address
    // part, 0 and 101 around the quality range, 10000001 for seconds. An address is fine alone,
    // but adding --no-audio without a command is not.
    const std::vector<std::vector<std::string>> bad{
        {"--capture"},
        {"--test-lan", "--capture", "x.avi"},
        {"--jpeg"},  // an option without a command
        {"--address", "10.0.1.2", "--no-audio"},
        {"--address", "10.0.1.256"},
        {"--test-lan", "--address", "192.168.0.300"},
        {"--test-lan", "--address", "192.168.0"},
        {"--test-lan", "--address", "1.2.3.4.5"},
        {"--test-lan", "--address", "1.2.3.-4"},
        {"--test-lan", "--color", "purple"},
        {"--capture", "x.avi", "--compressor", "divx"},
        {"--capture", "x.avi", "--quality", "0"},
        {"--capture", "x.avi", "--quality", "101"},
        {"--test-lan", "--frames", "0"},
        {"--test-lan", "--frames", "ten"},
        {"--test-lan", "--seconds", "-1"},
        {"--test-lan", "--seconds", "0"},
        {"--test-lan", "--seconds", "10000001"},
        {"--test-lan", "--seconds"},
        {"--test-lan", "--whatever"},
    };
    for (const auto& args : bad) {
        // Fresh for every line, so that a message left by the previous refusal cannot satisfy the
        // check that this one gave a reason.
        HeadlessOptions options;
        std::string error;
        std::string joined;
        for (const auto& a : args) {
            joined += a + " ";
        }
        EXPECT_FALSE(ParseHeadlessOptions(args, options, error)) << joined;
        EXPECT_FALSE(error.empty()) << joined;
    }
}

// A value outside a fixed set of words is refused with the words it could have been.
TEST(HeadlessOptions, ABadWordNamesTheAcceptedOnes) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    // The whole message is compared, so the order and quoting of the words matter. Words are
    // case-sensitive: 'Border' is refused although 'border' is in the list.
    const Case cases[] = {
        {{"--test-lan", "--color", "purple"},
         "invalid argument 'purple' for '--color'; valid arguments are: 'none', 'border', "
         "'side'"},
        {{"--capture", "x.avi", "--compressor", "divx"},
         "invalid argument 'divx' for '--compressor'; valid arguments are: 'full', 'mjpeg'"},
        {{"--capture", "x.avi", "--color", "Border"},
         "invalid argument 'Border' for '--color'; valid arguments are: 'none', 'border', "
         "'side'"},
        // Numbers have a range, which the usage gives: no list.
        {{"--capture", "x.avi", "--quality", "0"}, "invalid argument '0' for '--quality'"},
    };
    for (const Case& c : cases) {
        HeadlessOptions options;
        std::string error;
        EXPECT_FALSE(ParseHeadlessOptions(c.args, options, error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

TEST(HeadlessOptions, UsageDocumentsEveryOption) {
    const std::string usage = HeadlessUsage();
    // A plain text search is enough even for --audio: --no-audio does not contain it, because only
    // one dash stands before its "audio".
    for (const char* option : {"--test-lan", "--capture", "--address", "--jpeg", "--yuv10",
                               "--color", "--audio", "--no-audio", "--compressor", "--quality",
                               "--seconds", "--frames", "--overwrite", "--help", "--version"}) {
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
    // The limits that a value beyond them is refused with.
    EXPECT_NE(usage.find("above 0 and up to\n                       10000000"), std::string::npos)
        << usage;
}

}  // namespace
