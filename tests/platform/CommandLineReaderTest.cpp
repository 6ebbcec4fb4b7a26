// Guards the command-line reader the three programs share: which arguments are options, which
// take the next argument as their value, what is unknown or left without a value, and the one
// form in which every program reports a command line it cannot follow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/CommandLineReader.h"

namespace {

using Kind = CommandLineArgument::Kind;

// The second member says whether the option takes the next argument. "--connect" and "-h" leave it
// out and are read as plain flags. Both tests use this table, so changing an entry changes what
// their argument lists mean.
constexpr KnownOption kOptions[] = {
    {"--address", true},
    {"--poll", true},
    {"--connect"},
    {"-h"},
};

// A copy of one argument that can be compared and printed, so whole lists can be checked at once.
struct Read {
    Kind kind;
    std::string text;
    std::string value;

    bool operator==(const Read&) const = default;
};

// The test framework prints mismatches through this. The quotes make an empty value visible.
std::ostream& operator<<(std::ostream& out, const Read& read) {
    return out << static_cast<int>(read.kind) << " '" << read.text << "' '" << read.value << "'";
}

std::vector<Read> ReadAll(const std::vector<std::string>& arguments) {
    CommandLineReader reader(arguments, kOptions);
    std::vector<Read> read;
    while (!reader.AtEnd()) {
        const CommandLineArgument argument = reader.Next();
        read.push_back({argument.kind, argument.text, argument.value});
    }
    return read;
}

// A valued option takes whatever comes next without looking at it: "--poll", "--connect" is one
// option whose value is "--connect". An empty argument is also a value; only the end of the line
// leaves one missing. An unknown option takes nothing, so the argument after it is sorted by
// itself.
TEST(CommandLineReader, SortsEachArgumentAndGivesValuedOptionsTheNextOne) {
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        std::vector<Read> read;
    } cases[] = {
        {"nothing", {}, {}},
        {"flags and a short one",
         {"--connect", "-h"},
         {{Kind::Option, "--connect", ""}, {Kind::Option, "-h", ""}}},
        {"an option with its value",
         {"--address", "10.0.1.7", "--connect"},
         {{Kind::Option, "--address", "10.0.1.7"}, {Kind::Option, "--connect", ""}}},
        {"a value that looks like an option is still the value",
         {"--poll", "--connect"},
         {{Kind::Option, "--poll", "--connect"}}},
        {"an empty value", {"--address", ""}, {{Kind::Option, "--address", ""}}},
        {"a valued option last on the line",
         {"--connect", "--poll"},
         {{Kind::Option, "--connect", ""}, {Kind::MissingValue, "--poll", ""}}},
        {"unknown options, long and short",
         {"--fast", "-x", "--connect"},
         {{Kind::Unknown, "--fast", ""},
          {Kind::Unknown, "-x", ""},
          {Kind::Option, "--connect", ""}}},
        {"no --name=value form",
         {"--address=10.0.1.7"},
         {{Kind::Unknown, "--address=10.0.1.7", ""}}},
        {"plain arguments, and '-' alone is one",
         {"robot.kor", "-", "--connect"},
         {{Kind::Plain, "robot.kor", ""}, {Kind::Plain, "-", ""}, {Kind::Option, "--connect", ""}}},
        {"names match whole and exactly",
         {"--CONNECT", "--conn", "connect"},
         {{Kind::Unknown, "--CONNECT", ""},
          {Kind::Unknown, "--conn", ""},
          {Kind::Plain, "connect", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReadAll(c.arguments), c.read);
    }
}

TEST(CommandLineReader, ProblemsAreWordedAlikeAndEndWithTheHelpHint) {
    // One argument for each kind of problem. "--poll" has to stand last, or it would take the next
    // argument as its value.
    const std::vector<std::string> arguments = {"--fast", "robot.kor", "--poll"};
    CommandLineReader reader(arguments, kOptions);
    std::vector<std::string> problems;
    while (!reader.AtEnd()) {
        // Reading goes on after a problem, so a single report can list them all.
        problems.push_back(ArgumentProblem(reader.Next()));
    }
    // The reader doesn't judge values, so these problems are made apart from it. Without a reason,
    // the text ends after the option's name, with no colon.
    problems.push_back(InvalidValueProblem("--address", "foo", "not a dotted IPv4 address"));
    problems.push_back(InvalidValueProblem("--color", "red"));
    EXPECT_EQ(BadCommandLineText("Prog", problems),
              "Prog: unrecognized option '--fast'\n"
              "Prog: unexpected argument 'robot.kor'\n"
              "Prog: option '--poll' requires an argument\n"
              "Prog: invalid argument 'foo' for '--address': not a dotted IPv4 address\n"
              "Prog: invalid argument 'red' for '--color'\n"
              "Try 'Prog --help' for more information.\n");
    // An option read properly is no problem and gives an empty text.
    EXPECT_EQ(ArgumentProblem({Kind::Option, "--connect", ""}), "");
}

}  // namespace
