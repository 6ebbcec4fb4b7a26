#pragma once
// What the session shows, turned into the messages of the session's channels (the channel table
// beside the recorder), each stamped with the time its reply arrived. The recording and the
// live view both take their messages from here, so a recording and a live viewer of the same
// run hold the same messages with the same times.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "frames/ColorDetectMap.h"
#include "frames/FrameBuffer.h"
#include "monitor/core/SessionListener.h"

class SessionMessages : public SessionListener {
public:
    bool WantsReplies() const override { return Taking(); }
    void RepliesReceived(const CapturedReply* replies, std::size_t count) override;
    void PictureShown(const FrameBuffer& frame) override;
    void MapsShown(const ColorDetectMap& map) override;
    void LineAdded(const std::string& line, const std::uint8_t* record, bool lostRecords) override;
    void MoodsShown(const std::vector<std::string>& lines) override;
    void VoiceCommandAdded(const std::string& line) override;
    void DictionaryShown(const std::vector<std::string>& lines) override;
    void TickEnded(const TickReport& report) override;

protected:
    // Whether messages are taken at all; reply times are followed only meanwhile.
    virtual bool Taking() const = 0;
    // Whether the channel's message is wanted (a position in SessionChannels()); one that is
    // not is never encoded.
    virtual bool Wants(std::size_t /*channel*/) const { return true; }
    virtual void Take(std::size_t channel, const std::uint8_t* payload, std::size_t size,
                      std::uint64_t timeNs) = 0;
    // Forgets the replies seen so far: the next messages are stamped from new ones.
    void ForgetReplies();

private:
    void TakeReply(std::uint8_t command, const std::uint8_t* bytes, std::size_t size,
                   std::uint64_t timeNs);
    void TakeText(std::size_t channel, const std::string& payload, std::uint64_t timeNs);
    // The last reply of the command's time, or the time of the call being heard.
    std::uint64_t ReplyTime(std::uint8_t command) const;
    std::uint64_t NowNs() const;

    std::map<std::uint8_t, std::uint64_t> m_replyTimeNs;  // of each command's last reply
    std::uint8_t m_lastPictureCommand = 0;
    std::vector<std::uint8_t> m_lastJpeg;
    // The picture reply of the running tick was taken. One that was not (taking began during
    // the tick, after it was posted without keeping replies) is a YUV10 picture: JPEG replies
    // are always handed over.
    bool m_pictureReplyTaken = false;
};
