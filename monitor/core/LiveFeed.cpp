/*
 * Turns each session message into one shared string, publishes it to the viewers under its channel
 * id and time, then runs the owner's callback if one was given.
 */
#include "monitor/core/LiveFeed.h"

#include <memory>
#include <string>

bool LiveFeed::Wants(std::size_t channel) const {
    return m_viewers.Wanted(SessionLiveChannelId(channel));
}

void LiveFeed::Take(std::size_t channel, const std::uint8_t* payload, std::size_t size,
                    std::uint64_t timeNs) {
    m_viewers.Publish(
        SessionLiveChannelId(channel), timeNs,
        std::make_shared<const std::string>(reinterpret_cast<const char*>(payload), size));
    if (m_queued) {
        m_queued();
    }
}
