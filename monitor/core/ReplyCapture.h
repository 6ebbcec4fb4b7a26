#pragma once
// The link's replies kept, with the time each arrived, while an exchange runs away from the
// session's thread; the listeners that want them take them afterwards in the order they came.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "link/RobotLink.h"

// Wall clock, nanoseconds since 1970: what replies and the results made of them are stamped with.
inline std::uint64_t WallClockNs() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count());
}

struct CapturedReply {
    std::uint8_t command = 0;
    std::uint64_t timeNs = 0;         // wall clock, nanoseconds since 1970, when it arrived
    std::vector<std::uint8_t> bytes;  // as the link reported it
};

// Watches the link from construction to destruction when asked to keep its replies (a
// listener wants them), or the replies of one command (alwaysKept, when not 0) whatever the
// listeners want; otherwise it watches nothing. The link watches nothing afterwards.
class ReplyCapture : public ReplyObserver {
public:
    ReplyCapture(RobotLink& link, bool keep, std::uint8_t alwaysKept = 0);
    ~ReplyCapture() override;
    ReplyCapture(const ReplyCapture&) = delete;
    ReplyCapture& operator=(const ReplyCapture&) = delete;

    void OnReply(std::uint8_t command, const std::uint8_t* bytes, int size) override;
    [[nodiscard]] std::size_t Count() const { return m_replies.size(); }
    [[nodiscard]] std::vector<CapturedReply> Take() { return std::move(m_replies); }

private:
    RobotLink& m_link;
    bool m_keep;
    std::uint8_t m_alwaysKept;
    std::vector<CapturedReply> m_replies;
};
