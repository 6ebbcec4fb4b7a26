// Guards the monitor's record consumers against any event body or dictionary record.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "monitor/core/MoodStore.h"
#include "monitor/core/RadarFeed.h"
#include "monitor/core/SemData.h"
#include "monitor/core/SequenceCheck.h"
#include "monitor/core/VoiceLines.h"

namespace {
// A path that never exists, so every name falls back to its number.
const std::string kNoFile = "/nonexistent/korva-fuzz/KORVADAT.INI";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::array<std::uint8_t, kVoiceDictBytes> buffer{};  // large enough for a 44-byte record
    std::memcpy(buffer.data(), data, size < buffer.size() ? size : buffer.size());

    const std::uint8_t* record = buffer.data();
    const std::uint8_t* body = record + 4;
    std::int32_t last = static_cast<std::int32_t>(size) - 1;
    (void)LostRecordsLine(last, ReadSemRecord(record).sequence);

    const std::string line = FormatSemData(body);
    if (line.empty()) {
        __builtin_trap();  // the code part is never empty
    }
    std::array<std::int32_t, kMoodCount> moods{};
    StoreMood(moods, body);
    for (const std::string& moodLine : MoodLines(moods)) {
        (void)moodLine;
    }
    if (const auto update = RadarUpdateFor(body)) {
        if (update->slot < 0 || update->slot >= kRadarSlots || update->h < -2 || update->h > 2 ||
            update->v < -2 || update->v > 2 || update->d < -2 || update->d > 2) {
            __builtin_trap();
        }
    }
    (void)VoiceCommandLine(body, VoiceNames::Read(kNoFile, "210AW01E"));
    if (DictionaryLines(record, VoiceNames::Read(kNoFile, "210AW01E")).size() !=
        kVoiceDictEntries) {
        __builtin_trap();
    }
    return 0;
}
