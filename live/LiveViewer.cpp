/*
 * Keeps one viewer's subscriptions and its queue of outgoing messages. Subscriptions live in two
 * maps that mirror each other, so lookups work by subscription id and by channel; whatever changes
 * one must change the other. The queue carries running totals of its bytes and pictures, which
 * Queue, DropOldestPicture and PopFront adjust together with the deque. The drop decisions rest on
 * those totals.
 */
#include "live/LiveViewer.h"

#include <algorithm>

std::string OutgoingMessage::Frame() const {
    std::string frame;
    frame.reserve(Bytes());
    if (binary) {
        frame.append(reinterpret_cast<const char*>(header.data()), header.size());
    }
    return frame.append(*payload);
}

// Both keys must be unused, or the maps would stop mirroring each other. With id 5 on channel 2, a
// request for id 5 on channel 3 is refused, and so is id 6 on channel 2.
std::string LiveViewer::Subscribe(const Subscription& subscription, bool channelAdvertised) {
    if (!channelAdvertised) {
        return "no channel " + std::to_string(subscription.channelId);
    }
    if (m_channelBySub.count(subscription.id) != 0) {
        return "subscription id " + std::to_string(subscription.id) + " is in use";
    }
    if (m_subByChannel.count(subscription.channelId) != 0) {
        return "channel " + std::to_string(subscription.channelId) + " is subscribed already";
    }
    m_channelBySub[subscription.id] = subscription.channelId;
    m_subByChannel[subscription.channelId] = subscription.id;
    return {};
}

std::string LiveViewer::Unsubscribe(std::uint32_t subscriptionId) {
    const auto found = m_channelBySub.find(subscriptionId);
    if (found == m_channelBySub.end()) {
        return "no subscription " + std::to_string(subscriptionId);
    }
    // The channel id is read through the iterator, so the reverse entry goes first; erasing the
    // other one makes the iterator invalid.
    m_subByChannel.erase(found->second);
    m_channelBySub.erase(found);
    return {};
}

void LiveViewer::ForgetChannel(std::uint32_t channelId) {
    const auto found = m_subByChannel.find(channelId);
    if (found != m_subByChannel.end()) {
        m_channelBySub.erase(found->second);
        m_subByChannel.erase(found);
    }
}

bool LiveViewer::SubscriptionFor(std::uint32_t channelId, std::uint32_t& subscriptionId) const {
    const auto found = m_subByChannel.find(channelId);
    if (found == m_subByChannel.end()) {
        return false;
    }
    subscriptionId = found->second;
    return true;
}

bool LiveViewer::DropOldestPicture() {
    // A nonzero count guarantees that the search below finds a picture, so its result is used
    // without a test against the end.
    if (m_queuedPictures == 0) {
        return false;
    }
    const auto oldest = std::find_if(m_queue.begin(), m_queue.end(),
                                     [](const OutgoingMessage& m) { return m.picture; });
    m_queuedBytes -= oldest->Bytes();
    --m_queuedPictures;
    ++m_droppedPictures;
    m_queue.erase(oldest);
    return true;
}

// Pictures leave, oldest first, until the message fits or none remain. With a bound of 100 and 90
// bytes queued, among them pictures of 30 and then 20, a new one of 40 drops the 30 and fits
// exactly. An event of 200 would drop both pictures and be queued all the same.
void LiveViewer::Queue(OutgoingMessage message) {
    const std::size_t bytes = message.Bytes();
    while (m_queuedBytes + bytes > m_queueBoundBytes && DropOldestPicture()) {
    }
    if (message.picture && m_queuedBytes + bytes > m_queueBoundBytes) {
        ++m_droppedPictures;
        return;
    }
    // Other messages stay even past the bound: losing one would make the viewer's log lie. A
    // viewer whose queue passes kViewerQueueCloseFactor times the bound is closed by the owner.
    m_queuedBytes += bytes;
    m_queuedPictures += message.picture ? 1u : 0u;
    m_queue.push_back(std::move(message));
}

void LiveViewer::QueueText(std::string text) {
    OutgoingMessage message;
    message.payload = std::make_shared<const std::string>(std::move(text));
    Queue(std::move(message));
}

// The queue must not be empty, so callers check HasOutgoing first. A reference obtained from Front
// is invalid afterwards.
void LiveViewer::PopFront() {
    m_queuedBytes -= m_queue.front().Bytes();
    m_queuedPictures -= m_queue.front().picture ? 1u : 0u;
    m_queue.pop_front();
}

// Both counters only grow, and their difference is what is new: 7 dropped with 4 reported gives 3,
// and an immediate second call gives 0.
std::uint64_t LiveViewer::TakeUnreportedDrops() {
    const std::uint64_t unreported = m_droppedPictures - m_reportedDrops;
    m_reportedDrops = m_droppedPictures;
    return unreported;
}
