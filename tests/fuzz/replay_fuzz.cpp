// Guards the MCAP reader and the simulator's replay against any file: loading ends, stays within
// the bounds it was given and either refuses in one line or serves what it loaded.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "link/Protocol.h"
#include "robotsim/ReplaySource.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

// Small bounds keep each run quick and far below the fuzzer's memory limit; the reader's
// arithmetic is the same at any size.
constexpr McapReader::Limits kLimits{32ull << 20, 8ull << 20, 200'000};

const std::string& InputPath() {
    static const std::string path = "/tmp/replay_fuzz-" + std::to_string(::getpid()) + ".mcap";
    return path;
}

bool WriteInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(InputPath().c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!WriteInput(data, size)) {
        return 0;
    }
    ReplaySource replay;
    if (!replay.Load(InputPath(), {0, true}, kLimits)) {
        FUZZ_CHECK(!replay.LoadError().empty());
        FUZZ_CHECK(replay.LoadError().find('\n') == std::string::npos);
        for (const std::uint8_t command : {Command::Hello, Command::Yuv10, Command::VoiceDict}) {
            FUZZ_CHECK(replay.Count(command) == 0);
        }
        return 0;
    }
    // Played once as fast as asked, every recorded reply comes out, then "nothing yet".
    const auto now = ReplaySource::Clock::now();
    replay.Restart(now);
    for (const std::uint8_t command : {Command::AudioChunks, Command::Jpeg, Command::ColorMap,
                                       Command::Yuv10, Command::SemData, Command::VoiceDict}) {
        const std::size_t count = replay.Count(command);
        for (std::size_t i = 0; i < count; ++i) {
            FUZZ_CHECK(replay.Next(command, now).has_value());
        }
        const auto after = replay.Next(command, now);
        FUZZ_CHECK(count == 0 ? !after.has_value()
                              : after->size() == static_cast<std::size_t>(kLengthWordBytes));
    }
    return 0;
}
