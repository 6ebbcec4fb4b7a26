#pragma once
// The link's replies kept, with the time each arrived, while an exchange runs away from the
// session recording's thread; the recording takes them afterwards in the order they came.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "link/RobotLink.h"

struct CapturedReply {
    std::uint8_t command = 0;
    std::uint64_t timeNs = 0;         // wall clock, nanoseconds since 1970, when it arrived
    std::vector<std::uint8_t> bytes;  // as the link reported it
};

// Watches the link from construction to destruction when asked to keep its replies (someone
// records them); otherwise it watches nothing. The link watches nothing afterwards.
class ReplyCapture : public ReplyObserver {
public:
    ReplyCapture(RobotLink& link, bool keep);
    ~ReplyCapture() override;
    ReplyCapture(const ReplyCapture&) = delete;
    ReplyCapture& operator=(const ReplyCapture&) = delete;

    void OnReply(std::uint8_t command, const std::uint8_t* bytes, int size) override;
    [[nodiscard]] std::size_t Count() const { return m_replies.size(); }
    [[nodiscard]] std::vector<CapturedReply> Take() { return std::move(m_replies); }

private:
    RobotLink& m_link;
    bool m_keep;
    std::vector<CapturedReply> m_replies;
};
