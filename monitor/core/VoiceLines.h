#pragma once
// Lines of the voice command list and the voice dictionary list, with the names the voice name
// file gives them for the robot's stick code.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/Protocol.h"  // kVoiceDictBytes, the 80-byte record
#include "monitor/core/VoiceNames.h"

inline constexpr char kVoiceNameFile[] = "KORVADAT.INI";
inline constexpr int kVoiceDictEntries = 10;  // word id and time value, 8 bytes each
inline constexpr std::uint32_t kVoiceEventCode = 0x00010301;

// "VCmd#%d %s" for a VOICE event body (" - SCOLD" appended for an unfavourable mark);
// nullopt for any other event.
[[nodiscard]] std::optional<std::string> VoiceCommandLine(const std::uint8_t* body /* 40 bytes */,
                                                          const VoiceNames& names);

// The ten lines "%s %d (%d)" of a dictionary record: name, word id, time since entry 0 / 100.
[[nodiscard]] std::vector<std::string> DictionaryLines(const std::uint8_t* record /* 80 bytes */,
                                                       const VoiceNames& names);
