/*
 * Decodes raw event bodies and dictionary records into list lines, asking VoiceNames for the name
 * that belongs to each number.
 */
#include "monitor/core/VoiceLines.h"

#include "monitor/core/SemData.h"

std::optional<std::string> VoiceCommandLine(const std::uint8_t* body, const VoiceNames& names) {
    const SemDataFields fields = ReadSemBody(body);
    if (fields.eventCode != kVoiceEventCode) {
        return std::nullopt;
    }
    // The low 16 bits are the command and the high 16 bits the mark: 0x00020005 gives command 5
    // with the scold suffix.
    const unsigned command = fields.subCode & 0xFFFFU;
    std::string name = names.CommandName(command);
    if ((fields.subCode >> 16) == 2) {
        name += " - SCOLD";
    }
    return "VCmd#" + std::to_string(command) + ' ' + name;
}

std::vector<std::string> DictionaryLines(const std::uint8_t* record, const VoiceNames& names) {
    // Entry 0's own time is the base, so its line ends in (0).
    const std::uint32_t firstTime = ReadLe32(record + 4);
    std::vector<std::string> lines;
    lines.reserve(kVoiceDictEntries);
    for (int entry = 0; entry < kVoiceDictEntries; ++entry) {
        const std::uint8_t* field = record + entry * 8;
        const auto wordId = static_cast<std::int32_t>(ReadLe32(field));
        // The robot subtracts in 32 bits; wrapping here gives its result without overflow.
        const auto elapsed = static_cast<std::int32_t>(ReadLe32(field + 4) - firstTime);
        // The division drops the remainder towards zero: 250 shows as 2 and -50 as 0.
        lines.push_back(names.WordName(wordId) + ' ' + std::to_string(wordId) + " (" +
                        std::to_string(elapsed / 100) + ')');
    }
    return lines;
}
