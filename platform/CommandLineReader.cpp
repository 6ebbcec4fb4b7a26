#include "platform/CommandLineReader.h"

CommandLineReader::CommandLineReader(const std::vector<std::string>& arguments,
                                     std::span<const KnownOption> options)
    : m_arguments(arguments), m_options(options) {}

CommandLineArgument CommandLineReader::Next() {
    CommandLineArgument argument;
    argument.text = m_arguments[m_next++];
    const KnownOption* option = Find(argument.text);
    if (option == nullptr) {
        const bool looksLikeOption = argument.text.size() > 1 && argument.text.front() == '-';
        argument.kind =
            looksLikeOption ? CommandLineArgument::Kind::Unknown : CommandLineArgument::Kind::Plain;
    } else if (!option->takesValue) {
        argument.kind = CommandLineArgument::Kind::Option;
    } else if (AtEnd()) {
        argument.kind = CommandLineArgument::Kind::MissingValue;
    } else {
        argument.kind = CommandLineArgument::Kind::Option;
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
