#pragma once
// The robot-side server's wire protocol: port, command codes and reply windows.

#include <cstdint>

#include "base/LittleEndian.h"  // the wire's integers

inline constexpr std::uint16_t kRobotPort = 21001;

// One-byte command codes; only DevCtrl carries parameter bytes.
namespace Command {
inline constexpr std::uint8_t Hello = 0x20;        // raw 12-byte reply
inline constexpr std::uint8_t AudioChunks = 0x21;  // 1 to 10 chunks of 2056 bytes
inline constexpr std::uint8_t Jpeg = 0x22;         // 16 to 32000 bytes
inline constexpr std::uint8_t ColorMap = 0x23;     // exactly 6336 bytes
inline constexpr std::uint8_t Yuv10 = 0x24;        // exactly 31700 bytes, tagged
inline constexpr std::uint8_t SemData = 0x30;      // 1 to 100 records of 44 bytes
inline constexpr std::uint8_t VoiceDict = 0x31;    // exactly 80 bytes
inline constexpr std::uint8_t DevCtrl = 0x40;      // 3 request bytes, no reply
inline constexpr std::uint8_t AudioStart = 0x41;   // no reply
}  // namespace Command

inline constexpr int kHelloReplyBytes = 12;
inline constexpr int kLengthWordBytes = 4;

inline constexpr int kYuv10RecordBytes = 31700;
inline constexpr std::uint32_t kYuv10Tag = 0x05010010;

inline constexpr int kColorMapBytes = 6336;
// The client blanks the first 16 cells of the map's bottom row after receiving it.
inline constexpr int kColorMapClearedOffset = 6248;
inline constexpr int kColorMapClearedBytes = 16;

inline constexpr int kJpegMinBytes = 16;
inline constexpr int kJpegMaxBytes = 32000;

inline constexpr int kSemDataRecordBytes = 44;
inline constexpr int kSemDataMaxRecords = 100;

inline constexpr int kVoiceDictBytes = 80;

inline constexpr int kAudioChunkBytes = 2056;
inline constexpr int kAudioChunkHeaderBytes = 8;
inline constexpr int kAudioPcmBytes = 2048;
inline constexpr int kAudioMaxChunks = 10;

// Device-control items (second byte of command 64).
namespace DevCtrlItem {
inline constexpr std::uint8_t WhiteBalance = 1;
inline constexpr std::uint8_t Gain = 2;
inline constexpr std::uint8_t Shutter = 3;
inline constexpr std::uint8_t Microphone = 4;
}  // namespace DevCtrlItem

// Retries of the picture and map requests while the server answers "nothing yet".
inline constexpr int kEmptyReplyTries = 11;
inline constexpr int kEmptyReplyPauseMs = 10;
