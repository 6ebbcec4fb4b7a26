/*
 * Turns one reply from the robot into whole sound chunks: the reply's length alone decides how
 * many it holds, and a doubtful length hands on none.
 */
#include "audio/AudioChunks.h"

#include <array>
#include <cstddef>

#include "link/Protocol.h"
#include "link/RobotLink.h"

int AudioChunksInReply(int replyLength) {
    // With 2056-byte chunks, a reply of 4112 bytes passes as 2 and one of 4113 gives 0.
    if (replyLength <= 0 || replyLength % kAudioChunkBytes != 0) {
        return 0;
    }
    const int chunks = replyLength / kAudioChunkBytes;
    return chunks <= kAudioMaxChunks ? chunks : 0;
}

int FetchAudioChunks(RobotLink& link, const std::function<void(const std::uint8_t*)>& takeChunk) {
    std::array<std::uint8_t, kAudioChunkBytes * kAudioMaxChunks> reply{};
    const int chunks = AudioChunksInReply(link.Request(
        Command::AudioChunks, reply.data(), kAudioChunkBytes, static_cast<int>(reply.size())));
    for (int i = 0; i < chunks; ++i) {
        takeChunk(reply.data() + static_cast<std::size_t>(i) * kAudioChunkBytes);
    }
    return chunks;
}
