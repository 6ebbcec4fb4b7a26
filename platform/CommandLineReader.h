#pragma once
// A program's arguments read one at a time: an option the program knows (with the argument
// after it as its value when it takes one), an option it does not know, or a plain argument.
// "--name=value" is not an option form. Every program reports what it cannot follow in the
// same words and form, with the functions at the end.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct KnownOption {
    std::string_view name;  // as typed: "--address", "-h"
    bool takesValue = false;
};

struct CommandLineArgument {
    enum class Kind {
        Option,        // a known option, with its value when it takes one
        MissingValue,  // a known option that takes a value, with nothing after it
        Unknown,       // an option not known: "-" and at least one more character
        Plain,         // anything else, such as a file name (and "-" alone)
    };
    Kind kind = Kind::Plain;
    std::string text;   // the argument as typed
    std::string value;  // an option's value
};

class CommandLineReader {
public:
    // Both are kept by reference: they must outlive the reader.
    CommandLineReader(const std::vector<std::string>& arguments,
                      std::span<const KnownOption> options);

    [[nodiscard]] bool AtEnd() const { return m_next >= m_arguments.size(); }
    // The next argument. An option's value is the argument after it whatever it looks like,
    // so "--poll --connect" gives --poll the value "--connect". Not to be called at the end.
    [[nodiscard]] CommandLineArgument Next();

private:
    [[nodiscard]] const KnownOption* Find(std::string_view name) const;

    const std::vector<std::string>& m_arguments;
    std::span<const KnownOption> m_options;
    std::size_t m_next = 0;
};

// The exit status of a command line the program cannot follow.
inline constexpr int kBadCommandLineExitCode = 2;

// What is wrong with an argument the reader did not take as a known option with its value:
// "unrecognized option '--fast'", "option '--poll' requires an argument" or
// "unexpected argument 'x'". Empty for a known option.
[[nodiscard]] std::string ArgumentProblem(const CommandLineArgument& argument);
// "invalid argument 'foo' for '--address'", then ": why" when a reason is given.
[[nodiscard]] std::string InvalidValueProblem(std::string_view option, std::string_view value,
                                              std::string_view why = {});
// The text for standard error: "PROGRAM: problem" for each problem, then
// "Try 'PROGRAM --help' for more information.", each on a line of its own.
[[nodiscard]] std::string BadCommandLineText(std::string_view program,
                                             const std::vector<std::string>& problems);
