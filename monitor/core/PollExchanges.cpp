/*
 * Makes one tick's requests in turn and notes after each how many replies the capture holds, so
 * that the owner's thread can later match replies to steps. Failures are only noted in the result;
 * no step returns early.
 */
#include "monitor/core/PollExchanges.h"

#include <algorithm>

#include "audio/AudioChunks.h"
#include "link/RobotLink.h"

void ExchangePoll(RobotLink& link, const PictureFetcher& fetchPicture, const PollRequest& request,
                  PollReplies& out) {
    // A JPEG picture's reply is kept whatever was wanted at the post: a listener that begins
    // taking during the tick still has the tick's own picture bytes and their arrival.
    ReplyCapture capture(link, request.keepReplies, Command::Jpeg);
    const std::uint64_t bytesBefore = link.BytesReceived();
    const auto stepDone = [&](PollStep step) {
        out.repliesAfter[static_cast<std::size_t>(step)] = capture.Count();
    };

    out.pictureFetched = fetchPicture(out.picture);
    stepDone(PollStep::Picture);

    out.mapsFetched = link.GetColorMaps(out.maps.data());
    stepDone(PollStep::Maps);

    // The buffer must have room for the largest reply before the request writes into it.
    // Afterwards it is cut to what came: 3 records leave 132 bytes, and a count of -1 is raised to
    // 0 and leaves none.
    out.records.resize(static_cast<std::size_t>(kSemDataRecordBytes * kSemDataMaxRecords));
    out.recordCount = link.RequestRecords(Command::SemData, out.records.data(), kSemDataRecordBytes,
                                          kSemDataMaxRecords);
    out.records.resize(
        static_cast<std::size_t>(std::max(out.recordCount, 0) * kSemDataRecordBytes));
    stepDone(PollStep::Records);

    out.dictionaryLength =
        link.Request(Command::VoiceDict, out.dictionary.data(), kVoiceDictBytes, kVoiceDictBytes);
    stepDone(PollStep::Dictionary);

    if (request.sound) {
        out.sound.clear();
        out.soundChunks = FetchAudioChunks(link, [&out](const std::uint8_t* chunk) {
            out.sound.insert(out.sound.end(), chunk, chunk + kAudioChunkBytes);
        });
    }
    // Marked even when no sound was asked for, which gives the step an empty range.
    stepDone(PollStep::Sound);

    out.bytesReceived = link.BytesReceived() - bytesBefore;
    out.peerClosed = link.PeerClosed();
    out.lastFailure = link.LastFailure();
    // Taken after the last mark, so the counts in repliesAfter fit this list.
    out.replies = capture.Take();
}
