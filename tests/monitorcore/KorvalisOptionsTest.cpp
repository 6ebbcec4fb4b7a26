// Guards the monitor's command line: what each option sets, and that every bad value or
// unknown option is an error (the program then says so and exits with 2).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monitor/core/KorvalisOptions.h"

namespace {

// Feeds argument lists to the command line parser and compares the options and error texts it
// returns; no window or robot is involved. Tables hold the cases, and a loop parses each one
// afresh, so no case depends on another. The parser collects errors in a list and goes on reading,
// which is why the cases can expect both an error and a valid option from the same command line.
struct OptionsCase {
    const char* what;
    std::vector<std::string> arguments;
    bool connect;
    // Empty both when the option is absent and when its value was refused; only the error count
    // tells these apart.
    std::optional<int> pollMs;
    std::optional<int> quitAfterMs;
    std::size_t errors;
};

// Polling is accepted from 100 to 10000 milliseconds, both ends included, with 99 and 10001 just
// outside. Plain digits are required: 1e2 is refused although it equals 100. The quitting time is
// given in seconds and kept in milliseconds, so 0.25 becomes 250 and 60 becomes 60000, and it must
// be above zero.
const OptionsCase kOptionsCases[] = {
    {"nothing given", {}, false, std::nullopt, std::nullopt, 0},
    {"an unattended run",
     {"--address", "127.3.4.5", "--connect", "--poll", "100", "--quit-after", "60", "--stats"},
     true,
     100,
     60000,
     0},
    {"fractions of a second", {"--quit-after", "0.25"}, false, std::nullopt, 250, 0},
    {"the largest polling interval", {"--poll", "10000"}, false, 10000, std::nullopt, 0},
    {"polling faster than the dialog allows",
     {"--poll", "99"},
     false,
     std::nullopt,
     std::nullopt,
     1},
    {"polling slower than the dialog allows",
     {"--poll", "10001"},
     false,
     std::nullopt,
     std::nullopt,
     1},
    {"polling that is not a number", {"--poll", "1e2"}, false, std::nullopt, std::nullopt, 1},
    {"a time of zero", {"--quit-after", "0"}, false, std::nullopt, std::nullopt, 1},
    {"a negative time", {"--quit-after", "-3"}, false, std::nullopt, std::nullopt, 1},
    {"a time that is not a number", {"--quit-after", "soon"}, false, std::nullopt, std::nullopt, 1},
    {"an option without its value", {"--connect", "--poll"}, true, std::nullopt, std::nullopt, 1},
    {"an unknown option", {"--fast", "--connect"}, true, std::nullopt, std::nullopt, 1},
    {"an unknown short option", {"-x"}, false, std::nullopt, std::nullopt, 1},
    {"polling far too fast", {"--poll", "5"}, false, std::nullopt, std::nullopt, 1},
    {"two wrong values",
     {"--poll", "5", "--quit-after", "abc"},
     false,
     std::nullopt,
     std::nullopt,
     2},
};

}  // namespace

TEST(KorvalisOptions, EachOptionSetsItsOwnChoiceAndABadValueIsAnError) {
    for (const OptionsCase& c : kOptionsCases) {
        SCOPED_TRACE(c.what);
        const KorvalisOptions options = ParseKorvalisOptions(c.arguments);
        EXPECT_EQ(options.connect, c.connect);
        EXPECT_EQ(options.pollMs, c.pollMs);
        EXPECT_EQ(options.quitAfterMs, c.quitAfterMs);
        // One error for each wrong value, so two bad values in one command line give two.
        EXPECT_EQ(options.errors.size(), c.errors);
        // No option, refused value or unknown word beginning with a dash may end up as the
        // document to open.
        EXPECT_TRUE(options.documentPath.empty());
    }
}

TEST(KorvalisOptions, AddressFlagsAndDocumentAreTakenAsGiven) {
    const KorvalisOptions options = ParseKorvalisOptions(
        {"--audio", "--address", "10.0.1.7", "--jpeg", "robot.kor", "--stats"});
    // Stops the test here if there is no address, because the next line reads it.
    ASSERT_TRUE(options.address.has_value());
    EXPECT_EQ(*options.address, (RobotAddress{10, 0, 1, 7}));
    EXPECT_TRUE(options.audio);
    EXPECT_TRUE(options.jpeg);
    EXPECT_TRUE(options.stats);
    // A flag that was not given stays off, even among many that were.
    EXPECT_FALSE(options.reconnect);
    EXPECT_EQ(options.documentPath, "robot.kor");
    EXPECT_TRUE(ParseKorvalisOptions({"--connect", "--reconnect"}).reconnect);

    const KorvalisOptions bad = ParseKorvalisOptions({"--address", "robot"});
    // A refused address leaves the option empty, so no half-read address can be used.
    EXPECT_FALSE(bad.address.has_value());
    ASSERT_EQ(bad.errors.size(), 1u);
    EXPECT_EQ(bad.errors[0],
              "invalid argument 'robot' for '--address': not a dotted IPv4 address such as "
              "10.0.1.100");

    // Refused like Lumivor and robotsim refuse it, never taken as 44.0.1.1.
    const KorvalisOptions tooLarge = ParseKorvalisOptions({"--address", "300.0.1.1", "--connect"});
    // One byte would keep 300 - 256 = 44 of the first number, so each part has to be checked
    // against its range before it is narrowed.
    EXPECT_FALSE(tooLarge.address.has_value());
    ASSERT_EQ(tooLarge.errors.size(), 1u);
    EXPECT_EQ(tooLarge.errors[0],
              "invalid argument '300.0.1.1' for '--address': not a dotted IPv4 address such as "
              "10.0.1.100");

    // There is room for one document, and a second name is an error instead of replacing the
    // first.
    EXPECT_EQ(ParseKorvalisOptions({"a.kor", "b.kor"}).errors.size(), 1u);
}

// An option that only changes what another one does is refused without it, never ignored.
TEST(KorvalisOptions, AnOptionThatQualifiesAnotherNeedsIt) {
    // The option that is needed may come later, as in --live-origin * --live 0, so this can be
    // judged only after all arguments have been read. Port 0 counts as a given --live.
    const struct {
        std::vector<std::string> arguments;
        std::vector<std::string> errors;
    } cases[] = {
        {{"--live-origin", "*"}, {"--live-origin needs --live [ADDRESS:]PORT"}},
        {{"--connect", "--live-origin", "https://example.org"},
         {"--live-origin needs --live [ADDRESS:]PORT"}},
        {{"--live-origin", "*", "--live", "0"}, {}},
        {{"--overwrite"}, {"--overwrite needs --record FILE"}},
        {{"--overwrite", "--record", "k.mcap"}, {}},
    };
    for (const auto& c : cases) {
        const KorvalisOptions options = ParseKorvalisOptions(c.arguments);
        EXPECT_EQ(options.errors, c.errors) << c.arguments[0] << " " << c.arguments[1];
    }
    // The same pair in the other order, now checking the values that are stored.
    const KorvalisOptions recording = ParseKorvalisOptions({"--record", "k.mcap", "--overwrite"});
    EXPECT_EQ(recording.recordPath, "k.mcap");
    EXPECT_TRUE(recording.overwrite);
    EXPECT_FALSE(ParseKorvalisOptions({"--record", "k.mcap"}).overwrite);
}

TEST(KorvalisOptions, HelpAndVersionAreAskedForByName) {
    EXPECT_TRUE(ParseKorvalisOptions({"--help"}).help);
    EXPECT_TRUE(ParseKorvalisOptions({"-h"}).help);
    EXPECT_TRUE(ParseKorvalisOptions({"--version"}).version);
    // Looks for one option with its placeholder, so the rest of the usage text can change freely.
    EXPECT_NE(KorvalisUsage().find("--quit-after SECONDS"), std::string::npos);
}

TEST(KorvalisOptions, StatsLineNamesTicksFailedStepsAndMessages) {
    // The arguments are ticks, failed steps and messages in that order, and a count of zero is
    // still printed.
    EXPECT_EQ(StatsLine(612, 3, 0), "ticks=612 failed-steps=3 messages=0");
}

namespace {

// One value for --live and what must become of it.
struct LiveCase {
    const char* text;
    bool valid;
    const char* endpoint;  // as LiveEndpointText gives it back, when valid
};

const LiveCase kLiveCases[] = {
    {"8765", true, "127.0.0.1:8765"},
    {"0", true, "127.0.0.1:0"},
    {"65535", true, "127.0.0.1:65535"},
    {"10.0.1.5:9000", true, "10.0.1.5:9000"},
    {"0.0.0.0:8765", true, "0.0.0.0:8765"},
    {"65536", false, ""},
    {"-1", false, ""},
    {"", false, ""},
    {":8765", false, ""},
    {"localhost:8765", false, ""},
    {"10.0.1.5:", false, ""},
    {"10.0.1.5", false, ""},
    {"10.0.1.5:80:80", false, ""},
    {"ws://127.0.0.1:8765", false, ""},
};

}  // namespace

TEST(KorvalisOptions, LiveTakesAPortOrAnAddressAndAPort) {
    for (const LiveCase& c : kLiveCases) {
        const KorvalisOptions options = ParseKorvalisOptions({"--live", c.text});
        EXPECT_EQ(options.errors.empty(), c.valid) << c.text;
        // Must stop the test on a mismatch, since the endpoint is read from the option below.
        // Together with the line above it ties the two results: either there is an endpoint or
        // there is an error.
        ASSERT_EQ(options.live.has_value(), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(LiveEndpointText(*options.live), c.endpoint) << c.text;
        }
    }
    EXPECT_FALSE(ParseKorvalisOptions({"--connect"}).live.has_value());
}

TEST(KorvalisOptions, LiveOriginsAreWebOriginsOrAStarAndAddUp) {
    const KorvalisOptions options = ParseKorvalisOptions(
        {"--live", "8765", "--live-origin", "https://example.org:8443", "--live-origin",
         "http://127.0.0.1:9000", "--live-origin", "*", "--live-origin", "null"});
    EXPECT_TRUE(options.errors.empty());
    // Repeating the option adds to the list in the order given. The word null is kept as an
    // ordinary origin, and a star does not displace the others.
    EXPECT_EQ(options.liveOrigins,
              (std::vector<std::string>{"https://example.org:8443", "http://127.0.0.1:9000", "*",
                                        "null"}));
    // An origin is a scheme and a host with an optional port, so a bare host, a path, a missing
    // host, another scheme or a space is refused. Each line gives one error in all, although
    // --live is absent too.
    for (const char* bad : {"example.org", "https://example.org/page", "https://", "ftp://host", "",
                            "https://a b", "**"}) {
        EXPECT_EQ(ParseKorvalisOptions({"--live-origin", bad}).errors.size(), 1u) << bad;
    }
}
