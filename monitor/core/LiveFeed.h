#pragma once
// The live view's listener of the session: each message a viewer subscribed to is encoded once
// and queued for every viewer that wants it. While no viewer subscribed to anything it takes
// nothing, and the session keeps no replies for it.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "live/LiveViewers.h"
#include "monitor/core/SessionMessages.h"

class LiveFeed : public SessionMessages {
public:
    // `queued` runs after each message was queued: the owner sends what the viewers can take.
    LiveFeed(LiveViewers& viewers, std::function<void()> queued)
        : m_viewers(viewers), m_queued(std::move(queued)) {}

private:
    bool Taking() const override { return m_viewers.AnySubscriptions(); }
    bool Wants(std::size_t channel) const override;
    void Take(std::size_t channel, const std::uint8_t* payload, std::size_t size,
              std::uint64_t timeNs) override;

    LiveViewers& m_viewers;
    std::function<void()> m_queued;
};
