#pragma once
// The voice name file's names for one robot, read once: the language title, the names of the
// voice commands and of the dictionary's words, by the robot's stick code. The session reads
// them when a connection is made, so a tick opens no file.

#include <cstdint>
#include <string>

class VoiceNames {
public:
    // Names nothing: every title and name is its placeholder.
    VoiceNames() = default;
    // The file at iniPath (empty, missing or unreadable: no names) for that stick code.
    [[nodiscard]] static VoiceNames Read(const std::string& iniPath, const std::string& stickCode);

    // Key "TITLE" of section "VCMD_<stickCode>"; "Unknown Lang" when missing or empty.
    [[nodiscard]] std::string Title() const;
    // Section "VCMD_<stickCode>", key "<command>"; "?? <command> ??" when missing or empty.
    [[nodiscard]] std::string CommandName(unsigned command) const;
    // Section "VDIC_<stickCode>", key "<wordId>"; "?? <wordId> ??" when missing or empty.
    [[nodiscard]] std::string WordName(std::int32_t wordId) const;

private:
    [[nodiscard]] std::string NameOrPlaceholder(const std::string& section,
                                                const std::string& key) const;

    std::string m_text;  // the file as read
    std::string m_commandSection;
    std::string m_wordSection;
};
