#include "audio/AudioChunks.h"

#include "link/Protocol.h"

int AudioChunksInReply(int replyLength) {
    if (replyLength <= 0 || replyLength % kAudioChunkBytes != 0) {
        return 0;
    }
    const int chunks = replyLength / kAudioChunkBytes;
    return chunks <= kAudioMaxChunks ? chunks : 0;
}
