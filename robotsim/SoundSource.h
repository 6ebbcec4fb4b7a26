#pragma once
// What the robot's microphones hear: a little tune played on a soft, organ-like voice, notes
// with a quick attack and a gentle decay, 16-bit stereo at 16 kHz, looping with a rest at the
// end of each round.

#include <cstdint>
#include <vector>

class SoundSource {
public:
    static constexpr int kRate = 16000;          // sample frames a second
    static constexpr int kFramesPerChunk = 512;  // 2048 PCM bytes

    // The next chunks, 2056 bytes each: 8 header bytes (chunk number and frame count,
    // little-endian 32-bit) then 512 stereo frames.
    [[nodiscard]] std::vector<std::uint8_t> NextChunks(int chunks);
    // One stereo frame at this frame number (left, right), without advancing.
    [[nodiscard]] static std::int16_t SampleAt(std::int64_t frame, int channel);

private:
    std::int64_t m_frame = 0;
    std::uint32_t m_chunkNumber = 0;
};
