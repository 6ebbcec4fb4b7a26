/*
 * Describes each request as data: its command byte, the reply lengths it accepts, its largest
 * result and a callable that runs it on a given link. A test loops over one of the arrays at the
 * end, queues replies under the operation's command, hands call a buffer of BufferBytes() bytes
 * and judges the result against the window or maxResult. The arrays hold addresses, so a test can
 * also single out one operation by comparing pointers. An operation left out of an array is not
 * run by loops over it.
 */
#pragma once
// The link's requesting operations as a table, so that one test can run every command.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "link/Protocol.h"
#include "link/RobotLink.h"

namespace linktest {

// One of the link's requesting operations with its reply window and the buffer size its
// callers give it. The result is what the operation returns, bool results turned into the
// length or -1.
struct Operation {
    const char* name;
    std::uint8_t command;
    // Both limits are inclusive. A length of 0 lies outside the window but means "nothing yet"
    // rather than a refused reply.
    int windowMin;  // bytes
    int windowMax;  // bytes, also the caller's buffer size
    // In the unit that call returns, which is records for RequestRecords and bytes for the others:
    // a reply of 4400 bytes there gives 100.
    int maxResult;
    // No size is passed along, so the buffer must hold BufferBytes() bytes.
    std::function<int(RobotLink&, std::uint8_t*)> call;

    [[nodiscard]] std::size_t BufferBytes() const { return static_cast<std::size_t>(windowMax); }
};

inline const Operation kJpeg{
    "GetJpeg",     Command::Jpeg,
    kJpegMinBytes, kJpegMaxBytes,
    kJpegMaxBytes, [](RobotLink& link, std::uint8_t* buffer) { return link.GetJpeg(buffer); }};

inline const Operation kColorMap{"GetColorMaps",
                                 Command::ColorMap,
                                 kColorMapBytes,
                                 kColorMapBytes,
                                 kColorMapBytes,
                                 [](RobotLink& link, std::uint8_t* buffer) {
                                     return link.GetColorMaps(buffer) ? kColorMapBytes : -1;
                                 }};

inline const Operation kYuv{"GetYuv",
                            Command::Yuv10,
                            kYuv10RecordBytes,
                            kYuv10RecordBytes,
                            kYuv10RecordBytes,
                            [](RobotLink& link, std::uint8_t* buffer) {
                                // Here -1 also stands for a record of the right length whose first
                                // word is not the tag.
                                return link.GetYuv(buffer) ? kYuv10RecordBytes : -1;
                            }};

// The window alone does not tell which lengths pass: they must also be whole multiples of the
// record size, so 88 gives 2 and 90 fails.
inline const Operation kRecords{"RequestRecords",
                                Command::SemData,
                                kSemDataRecordBytes,
                                kSemDataRecordBytes* kSemDataMaxRecords,
                                kSemDataMaxRecords,
                                [](RobotLink& link, std::uint8_t* buffer) {
                                    return link.RequestRecords(Command::SemData, buffer,
                                                               kSemDataRecordBytes,
                                                               kSemDataMaxRecords);
                                }};

inline const Operation kVoiceDict{"Request voice dictionary",
                                  Command::VoiceDict,
                                  kVoiceDictBytes,
                                  kVoiceDictBytes,
                                  kVoiceDictBytes,
                                  [](RobotLink& link, std::uint8_t* buffer) {
                                      return link.Request(Command::VoiceDict, buffer,
                                                          kVoiceDictBytes, kVoiceDictBytes);
                                  }};

inline const Operation kAudio{"Request audio chunks",
                              Command::AudioChunks,
                              kAudioChunkBytes,
                              kAudioChunkBytes* kAudioMaxChunks,
                              kAudioChunkBytes* kAudioMaxChunks,
                              [](RobotLink& link, std::uint8_t* buffer) {
                                  // Request gets just the two bounds and returns bytes, so a full
                                  // reply of ten chunks counts as 20560, not as 10.
                                  return link.Request(Command::AudioChunks, buffer,
                                                      kAudioChunkBytes,
                                                      kAudioChunkBytes * kAudioMaxChunks);
                              }};

inline const std::array<const Operation*, 6> kAllOperations = {&kJpeg,    &kColorMap,  &kYuv,
                                                               &kRecords, &kVoiceDict, &kAudio};

// The three that ask again while the server answers "nothing yet".
inline const std::array<const Operation*, 3> kRetryingOperations = {&kJpeg, &kColorMap, &kYuv};

}  // namespace linktest
