/*
 * Reads the whole file into memory once, and each lookup then searches that text in the section
 * made from the stick code. Title and name lookups fall back to a placeholder, so callers need no
 * check of their own.
 */
#include "monitor/core/VoiceNames.h"

#include <fstream>
#include <iterator>

#include "platform/IniReader.h"

VoiceNames VoiceNames::Read(const std::string& iniPath, const std::string& stickCode) {
    VoiceNames names;
    names.m_commandSection = "VCMD_" + stickCode;
    names.m_wordSection = "VDIC_" + stickCode;
    // If the file does not open, the text stays empty and the object is still returned.
    if (std::ifstream file{iniPath, std::ios::binary}) {
        names.m_text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    return names;
}

std::string VoiceNames::Title() const {
    std::string title = FindIniValue(m_text, m_commandSection, "TITLE", "");
    return title.empty() ? std::string("Unknown Lang") : title;
}

std::string VoiceNames::CommandName(unsigned command) const {
    return NameOrPlaceholder(m_commandSection, std::to_string(command));
}

std::string VoiceNames::WordName(std::int32_t wordId) const {
    return NameOrPlaceholder(m_wordSection, std::to_string(wordId));
}

std::string VoiceNames::NameOrPlaceholder(const std::string& section,
                                          const std::string& key) const {
    std::string name = FindIniValue(m_text, section, key, "");
    return name.empty() ? "?? " + key + " ??" : name;
}
