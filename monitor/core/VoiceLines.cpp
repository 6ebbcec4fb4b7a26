#include "monitor/core/VoiceLines.h"

#include "monitor/core/SemData.h"
#include "platform/IniReader.h"

namespace {

std::string SectionName(const char* prefix, const std::string& stickCode) {
    return std::string(prefix) + stickCode;
}

// A name from the voice name file; a missing file, section or key and an empty value all
// give the "?? n ??" placeholder.
std::string NameOrPlaceholder(const std::string& iniPath, const std::string& section,
                              const std::string& key) {
    std::string name = ReadIniString(iniPath, section, key, "");
    return name.empty() ? "?? " + key + " ??" : name;
}

}  // namespace

std::string LanguageTitle(const std::string& iniPath, const std::string& stickCode) {
    std::string title = ReadIniString(iniPath, SectionName("VCMD_", stickCode), "TITLE", "");
    return title.empty() ? std::string("Unknown Lang") : title;
}

std::optional<std::string> VoiceCommandLine(const std::uint8_t* body, const std::string& stickCode,
                                            const std::string& iniPath) {
    const SemDataFields fields = ReadSemBody(body);
    if (fields.eventCode != kVoiceEventCode) {
        return std::nullopt;
    }
    const unsigned command = fields.subCode & 0xFFFFU;
    std::string name =
        NameOrPlaceholder(iniPath, SectionName("VCMD_", stickCode), std::to_string(command));
    if ((fields.subCode >> 16) == 2) {
        name += " - SCOLD";
    }
    return "VCmd#" + std::to_string(command) + ' ' + name;
}

std::vector<std::string> DictionaryLines(const std::uint8_t* record, const std::string& stickCode,
                                         const std::string& iniPath) {
    const std::string section = SectionName("VDIC_", stickCode);
    const std::uint32_t firstTime = ReadLe32(record + 4);
    std::vector<std::string> lines;
    lines.reserve(kVoiceDictEntries);
    for (int entry = 0; entry < kVoiceDictEntries; ++entry) {
        const std::uint8_t* field = record + entry * 8;
        const auto wordId = static_cast<std::int32_t>(ReadLe32(field));
        // The robot subtracts in 32 bits; wrapping here gives its result without overflow.
        const auto elapsed = static_cast<std::int32_t>(ReadLe32(field + 4) - firstTime);
        lines.push_back(NameOrPlaceholder(iniPath, section, std::to_string(wordId)) + ' ' +
                        std::to_string(wordId) + " (" + std::to_string(elapsed / 100) + ')');
    }
    return lines;
}
