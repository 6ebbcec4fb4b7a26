#pragma once
// One poll tick's exchanges with the robot, in their fixed order (picture, colour maps, event
// records, voice dictionary, sound), with what each brought back. Runs on the link's thread;
// the window shows the results afterwards, step by step in the same order.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "frames/ColorDetectMap.h"
#include "frames/FrameBuffer.h"
#include "link/LinkFailure.h"
#include "link/Protocol.h"
#include "monitor/core/ReplyCapture.h"
#include "picture/PictureKind.h"

class RobotLink;

enum class PollStep : std::uint8_t { Picture, Maps, Records, Dictionary, Sound };
inline constexpr std::size_t kPollSteps = 5;

// Everything the link's thread needs to know for one tick, copied when the tick is posted.
struct PollRequest {
    bool sound = false;                        // the sound device is open: ask for chunks
    bool keepReplies = false;                  // a listener wants the raw replies
    PictureKind picture = PictureKind::Yuv10;  // the picture's format
};

struct PollReplies {
    bool pictureFetched = false;
    FrameBuffer picture{};
    bool mapsFetched = false;
    ColorDetectMap maps{};
    int recordCount = -1;               // whole records, 0 for nothing, -1 for a failure
    std::vector<std::uint8_t> records;  // recordCount records of 44 bytes
    int dictionaryLength = -1;
    std::array<std::uint8_t, kVoiceDictBytes> dictionary{};
    int soundChunks = 0;
    std::vector<std::uint8_t> sound;  // soundChunks chunks of 2056 bytes

    std::uint64_t bytesReceived = 0;  // during this tick
    bool peerClosed = false;
    LinkFailure lastFailure = LinkFailure::None;

    std::vector<CapturedReply> replies;  // while a listener wants them; JPEG pictures' always
    // replies[repliesAfter[step - 1] .. repliesAfter[step]) came with that step.
    std::array<std::size_t, kPollSteps> repliesAfter{};

    [[nodiscard]] std::size_t RepliesBefore(PollStep step) const {
        const auto index = static_cast<std::size_t>(step);
        return index == 0 ? 0 : repliesAfter[index - 1];
    }
    [[nodiscard]] std::size_t RepliesAfter(PollStep step) const {
        return repliesAfter[static_cast<std::size_t>(step)];
    }
};

// The picture step: a fetch and decode into the frame, true when it holds a fresh picture.
using PictureFetcher = std::function<bool(FrameBuffer&)>;

// Each step runs whatever the one before it did; none closes the link.
void ExchangePoll(RobotLink& link, const PictureFetcher& fetchPicture, const PollRequest& request,
                  PollReplies& out);
