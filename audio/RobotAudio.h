#pragma once
// The robot's microphone sound played on the PC: one process-wide playback device fed with
// 2048-byte buffers of 16-bit stereo PCM at 16,000 Hz.

#include <cstdint>

class RobotLink;

namespace RobotAudio {

// A chunk is dropped while more than this many buffers wait to be played (32 ms each). The
// monitor keeps about a second; the camera tool's preview about four, so a robot that sends
// more sound than real time neither grows the program nor holds a closing preview for long.
inline constexpr int kMonitorQueueLimit = 32;   // up to 33 buffers, 1.056 s
inline constexpr int kPreviewQueueLimit = 124;  // up to 125 buffers, 4 s
// Each program sets this once at start; the default is the monitor's.
void SetQueueLimit(int buffers);

// Opens the default output device in the fixed playback format; an open device is first
// drained and closed. False when no device can be opened.
[[nodiscard]] bool Open();
// Waits (in 100 ms steps) until every queued buffer has played, then closes the device.
void Close();
// The same, but waits at most maxWaitMs; what has not played by then is dropped.
void CloseWithin(int maxWaitMs);
[[nodiscard]] bool IsOpen();

// Hands the 2048 PCM bytes of one 2056-byte chunk (its 8 header bytes are skipped) to the
// device, in a heap buffer of its own that the device frees once played. False, and the
// chunk is dropped, when the device is closed, the limited queue is full or memory runs out.
bool QueueChunk(const std::uint8_t* chunk);
// One fetch of command 33 and the queueing of its chunks; nothing while the device is closed.
void Poll(RobotLink& link);
// Asks the robot for its sound, only while the device is open.
void SendStart(RobotLink& link);

// Buffers written and not yet reported done; the only thing the audio thread shares.
[[nodiscard]] int QueuedCount();
// Chunks dropped because the queue was full, since the device was last opened.
[[nodiscard]] long long DroppedChunks();

}  // namespace RobotAudio
