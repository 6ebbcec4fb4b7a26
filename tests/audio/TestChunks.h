#pragma once
// Audio chunks as the robot sends them, with sound that tells every chunk and byte apart.

#include <cstdint>
#include <vector>

#include "link/Protocol.h"

// One 2056-byte chunk: a header of 0xEE bytes, then PCM bytes that are never zero and differ
// from one chunk number to the next.
inline std::vector<std::uint8_t> TestChunk(int number) {
    std::vector<std::uint8_t> chunk(kAudioChunkBytes, 0xEE);
    for (int i = 0; i < kAudioPcmBytes; ++i) {
        chunk[static_cast<std::size_t>(kAudioChunkHeaderBytes + i)] =
            static_cast<std::uint8_t>(1 + (number * 97 + i) % 255);
    }
    return chunk;
}

// The PCM bytes of chunks first .. first + count - 1, back to back.
inline std::vector<std::uint8_t> TestPcm(int first, int count) {
    std::vector<std::uint8_t> pcm;
    for (int n = first; n < first + count; ++n) {
        const std::vector<std::uint8_t> chunk = TestChunk(n);
        pcm.insert(pcm.end(), chunk.begin() + kAudioChunkHeaderBytes, chunk.end());
    }
    return pcm;
}

// count chunks numbered from first, back to back, as one reply payload.
inline std::vector<std::uint8_t> TestChunks(int first, int count) {
    std::vector<std::uint8_t> payload;
    for (int n = first; n < first + count; ++n) {
        const std::vector<std::uint8_t> chunk = TestChunk(n);
        payload.insert(payload.end(), chunk.begin(), chunk.end());
    }
    return payload;
}
