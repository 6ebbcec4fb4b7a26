/*
 * Walks a list of argument strings with one forward index and sorts each into a known option, a
 * known option lacking its value, an unknown option or a plain argument. A caller loops while
 * AtEnd is false and takes one argument per call of Next. Results that are not a complete known
 * option can go to ArgumentProblem, and BadCommandLineText joins the collected sentences into the
 * final text. The functions only build strings; printing and exiting are left to the caller.
 */
#include "platform/CommandLineReader.h"

CommandLineReader::CommandLineReader(const std::vector<std::string>& arguments,
                                     std::span<const KnownOption> options)
    : m_arguments(arguments), m_options(options) {}

CommandLineArgument CommandLineReader::Next() {
    CommandLineArgument argument;
    // There is no bounds check, so AtEnd must have been false before this call.
    argument.text = m_arguments[m_next++];
    const KnownOption* option = Find(argument.text);
    if (option == nullptr) {
        // The size test keeps a lone "-" plain, while "-5" counts as an unknown option even if a
        // number was meant.
        const bool looksLikeOption = argument.text.size() > 1 && argument.text.front() == '-';
        argument.kind =
            looksLikeOption ? CommandLineArgument::Kind::Unknown : CommandLineArgument::Kind::Plain;
    } else if (!option->takesValue) {
        argument.kind = CommandLineArgument::Kind::Option;
    } else if (AtEnd()) {
        argument.kind = CommandLineArgument::Kind::MissingValue;
    } else {
        argument.kind = CommandLineArgument::Kind::Option;
        // The index moves a second time here: from "--poll", "20", "x" one call takes the first
        // two, and the next starts at "x".
        argument.value = m_arguments[m_next++];
    }
    return argument;
}

const KnownOption* CommandLineReader::Find(std::string_view name) const {
    for (const KnownOption& option : m_options) {
        if (option.name == name) {
            return &option;
        }
    }
    return nullptr;
}

std::string ArgumentProblem(const CommandLineArgument& argument) {
    switch (argument.kind) {
        case CommandLineArgument::Kind::Option:
            return {};
        case CommandLineArgument::Kind::MissingValue:
            return "option '" + argument.text + "' requires an argument";
        case CommandLineArgument::Kind::Unknown:
            return "unrecognized option '" + argument.text + "'";
        case CommandLineArgument::Kind::Plain:
            break;
    }
    return "unexpected argument '" + argument.text + "'";
}

std::string InvalidValueProblem(std::string_view option, std::string_view value,
                                std::string_view why) {
    std::string problem = "invalid argument '";
    problem.append(value).append("' for '").append(option).append("'");
    if (!why.empty()) {
        problem.append(": ").append(why);
    }
    return problem;
}

std::string BadCommandLineText(std::string_view program, const std::vector<std::string>& problems) {
    std::string text;
    for (const std::string& problem : problems) {
        text.append(program).append(": ").append(problem).append("\n");
    }
    text.append("Try '").append(program).append(" --help' for more information.\n");
    return text;
}
