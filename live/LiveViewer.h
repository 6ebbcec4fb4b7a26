#pragma once
// One live viewer's state: its subscriptions, and what is waiting to be sent to it. The queue is
// bounded in bytes so a viewer that reads slowly costs a bounded amount of memory: past the
// bound its oldest pictures go first (counted); events, log lines and every other message stay,
// because a viewer that missed one would show a session that never happened.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "live/ClientMessage.h"
#include "live/ServerMessages.h"

// About two seconds of everything at a 100 ms poll with sound: a viewer further behind sees
// stale pictures anyway, and sixteen of them must stay within a few tens of MiB.
constexpr std::size_t kDefaultViewerQueueBytes = 4 * 1024 * 1024;
// A queue this many times past its bound holds only what may not be dropped (events, lines,
// sound), piled up by a viewer that stopped reading, such as a sleeping laptop whose connection
// stays open: its owner closes the viewer rather than hold more for ever.
constexpr std::size_t kViewerQueueCloseFactor = 2;

struct OutgoingMessage {
    bool binary = false;  // message data; otherwise a JSON text
    MessageDataHeader header{};
    // One payload serves every viewer that subscribed to the channel.
    std::shared_ptr<const std::string> payload;
    bool picture = false;

    std::size_t Bytes() const { return (binary ? header.size() : 0) + payload->size(); }
    // The whole WebSocket message: the header (binary only) and the payload.
    std::string Frame() const;
};

class LiveViewer {
public:
    explicit LiveViewer(std::size_t queueBoundBytes = kDefaultViewerQueueBytes)
        : m_queueBoundBytes(queueBoundBytes) {}

    // Subscriptions. Each id names one channel and each channel has at most one subscription
    // (the protocol's rule), so a viewer holds at most one per advertised channel. Empty when it
    // worked, otherwise what was wrong.
    std::string Subscribe(const Subscription& subscription, bool channelAdvertised);
    std::string Unsubscribe(std::uint32_t subscriptionId);
    // The channel is gone: its subscription ends without a word from the viewer.
    void ForgetChannel(std::uint32_t channelId);
    // The viewer's subscription id for the channel, if it subscribed.
    bool SubscriptionFor(std::uint32_t channelId, std::uint32_t& subscriptionId) const;
    const std::map<std::uint32_t, std::uint32_t>& Subscriptions() const { return m_channelBySub; }

    // Queues a message; a picture past the bound drops the oldest pictures first, and itself if
    // no room can be made.
    void Queue(OutgoingMessage message);
    void QueueText(std::string text);
    bool HasOutgoing() const { return !m_queue.empty(); }
    const OutgoingMessage& Front() const { return m_queue.front(); }
    void PopFront();
    std::size_t QueuedBytes() const { return m_queuedBytes; }
    std::size_t QueuedMessages() const { return m_queue.size(); }
    bool Overflowing() const { return m_queuedBytes > kViewerQueueCloseFactor * m_queueBoundBytes; }

    std::uint64_t DroppedPictures() const { return m_droppedPictures; }
    // Pictures dropped since the last call: what the next status tells the viewer.
    std::uint64_t TakeUnreportedDrops();

    // Bad messages in a row from the viewer; a good one resets the count.
    std::size_t CountClientError() { return ++m_clientErrorsInRow; }
    void ClearClientErrors() { m_clientErrorsInRow = 0; }

private:
    bool DropOldestPicture();

    std::size_t m_queueBoundBytes;
    std::map<std::uint32_t, std::uint32_t> m_channelBySub;  // subscription id -> channel id
    std::map<std::uint32_t, std::uint32_t> m_subByChannel;  // channel id -> subscription id
    std::deque<OutgoingMessage> m_queue;
    std::size_t m_queuedBytes = 0;
    std::size_t m_queuedPictures = 0;
    std::uint64_t m_droppedPictures = 0;
    std::uint64_t m_reportedDrops = 0;
    std::size_t m_clientErrorsInRow = 0;
};
