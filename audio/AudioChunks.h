#pragma once
// The robot's sound as it arrives: one request for chunks, and which of a reply's chunks are
// whole. Shared by the player and the recorder, and free of any audio device.

#include <cstdint>
#include <functional>

class RobotLink;

// 1 to 10 when replyLength is exactly that many chunks; 0 for a failed request (-1), an empty
// reply and any length that is not a whole number of chunks, all of which are dropped whole.
[[nodiscard]] int AudioChunksInReply(int replyLength);

// One request for the robot's sound. Each whole chunk of the reply (kAudioChunkBytes, its
// header first) goes to takeChunk in the order it arrived; the pointer is valid only during
// the call. Returns the number of chunks handed over, 0 to 10.
int FetchAudioChunks(RobotLink& link, const std::function<void(const std::uint8_t*)>& takeChunk);
