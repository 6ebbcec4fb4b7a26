/*
 * Keeps the set of live viewers and turns session events into queued messages for each of them.
 * Add() creates a viewer with its greeting already queued, HandleClientText() parses what a viewer
 * sends and changes its subscriptions, and Publish() queues a payload for the viewers subscribed
 * to its channel. Work meets in two shared members: the channel list, which decides what may be
 * subscribed to or published, and the map from id to viewer. Nothing here closes a connection:
 * HandleClientText() and OverflowingViewers() only report who should go, and Remove() forgets a
 * viewer.
 */
#include "live/LiveViewers.h"

#include <algorithm>
#include <utility>

LiveViewers::LiveViewers(std::string serverName, std::string sessionId,
                         std::vector<LiveChannel> channels, std::size_t viewerQueueBytes)
    : m_serverName(std::move(serverName)),
      m_sessionId(std::move(sessionId)),
      m_channels(std::move(channels)),
      m_viewerQueueBytes(viewerQueueBytes) {}

// Ids count up from 1 and are not reused after Remove(), so 0 is free to mean "refused" and an old
// id cannot reach a newer viewer.
ViewerId LiveViewers::Add() {
    if (m_viewers.size() >= kMaxLiveViewers) {
        return 0;
    }
    const ViewerId id = m_nextId++;
    auto viewer = std::make_unique<LiveViewer>(m_viewerQueueBytes);
    // Queued before the viewer enters the map, so the server info and the advertisement come ahead
    // of anything Publish() or EndChannel() queues.
    viewer->QueueText(ServerInfoText(m_serverName, m_sessionId));
    if (!m_channels.empty()) {
        viewer->QueueText(AdvertiseText(m_channels));
    }
    m_viewers[id] = std::move(viewer);
    return id;
}

void LiveViewers::Remove(ViewerId id) {
    m_viewers.erase(id);
}

LiveViewer* LiveViewers::Find(ViewerId id) {
    const auto found = m_viewers.find(id);
    return found == m_viewers.end() ? nullptr : found->second.get();
}

std::vector<ViewerId> LiveViewers::Ids() const {
    std::vector<ViewerId> ids;
    for (const auto& entry : m_viewers) {
        ids.push_back(entry.first);
    }
    return ids;
}

const LiveChannel* LiveViewers::FindChannel(std::uint32_t channelId) const {
    const auto found =
        std::find_if(m_channels.begin(), m_channels.end(),
                     [channelId](const LiveChannel& c) { return c.id == channelId; });
    return found == m_channels.end() ? nullptr : &*found;
}

// Returns the errors joined with "; ", or an empty string when every entry succeeded;
// HandleClientText() reads the empty string as success. Two failures "a" and "b" give "a; b".
std::string LiveViewers::Apply(LiveViewer& viewer, const ClientMessage& message) const {
    // Each entry stands alone: the good ones take effect, the bad ones are reported together.
    std::string errors;
    const auto note = [&errors](const std::string& error) {
        if (!error.empty()) {
            errors += (errors.empty() ? "" : "; ") + error;
        }
    };
    for (const Subscription& subscription : message.subscriptions) {
        // The viewer does not know the channel list, so it is told whether the channel exists. A
        // channel removed by EndChannel() counts as missing here.
        note(viewer.Subscribe(subscription, FindChannel(subscription.channelId) != nullptr));
    }
    for (const std::uint32_t id : message.subscriptionIds) {
        note(viewer.Unsubscribe(id));
    }
    return errors;
}

// An unknown id and an oversized text both end in Close at once, with no status queued. Other
// mistakes get a reply until too many come in a row.
LiveViewers::Outcome LiveViewers::HandleClientText(ViewerId id, std::string_view text) {
    LiveViewer* viewer = Find(id);
    if (viewer == nullptr) {
        return Outcome::Close;
    }
    const ClientMessage message = ParseClientMessage(text);
    if (message.kind == ClientMessage::Kind::Oversized) {
        return Outcome::Close;
    }
    // An invalid message is never applied; its parse error takes the same path as errors from the
    // subscriptions.
    const std::string errors =
        message.kind == ClientMessage::Kind::Invalid ? message.error : Apply(*viewer, message);
    // One message without errors ends the run, so only consecutive bad messages add up. A message
    // with one good and one bad entry still counts as bad.
    if (errors.empty()) {
        viewer->ClearClientErrors();
        return Outcome::Keep;
    }
    // The comparison is strict: a count of 64 still earns a reply, and 65 closes the viewer
    // without one.
    if (viewer->CountClientError() > kMaxClientErrorsInRow) {
        return Outcome::Close;
    }
    viewer->QueueText(StatusText(StatusLevel::Error, errors));
    return Outcome::Keep;
}

bool LiveViewers::Wanted(std::uint32_t channelId) const {
    // SubscriptionFor() needs somewhere to put the id; only its yes or no matters here.
    std::uint32_t subscriptionId = 0;
    return std::any_of(m_viewers.begin(), m_viewers.end(), [&](const auto& entry) {
        return entry.second->SubscriptionFor(channelId, subscriptionId);
    });
}

bool LiveViewers::AnySubscriptions() const {
    return std::any_of(m_viewers.begin(), m_viewers.end(),
                       [](const auto& entry) { return !entry.second->Subscriptions().empty(); });
}

// A channel that is not in the list, such as one already ended, is ignored without an error.
void LiveViewers::Publish(std::uint32_t channelId, std::uint64_t timeNs,
                          const std::shared_ptr<const std::string>& payload) {
    const LiveChannel* channel = FindChannel(channelId);
    if (channel == nullptr) {
        return;
    }
    for (auto& [id, viewer] : m_viewers) {
        std::uint32_t subscriptionId = 0;
        if (viewer->SubscriptionFor(channelId, subscriptionId)) {
            OutgoingMessage message;
            message.binary = true;
            // The header is built for each viewer because it carries that viewer's own
            // subscription id. The payload is the same for all and is shared through the pointer,
            // not copied.
            message.header = MessageDataFrameHeader(subscriptionId, timeNs);
            message.payload = payload;
            // Carries the channel's mark for messages that may be dropped when the viewer reads
            // slowly.
            message.picture = channel->picture;
            viewer->Queue(std::move(message));
        }
    }
}

void LiveViewers::EndChannel(std::uint32_t channelId) {
    // Searches again instead of calling FindChannel(), because erase() needs an iterator. A second
    // call for the same channel finds nothing and sends nothing.
    const auto found =
        std::find_if(m_channels.begin(), m_channels.end(),
                     [channelId](const LiveChannel& c) { return c.id == channelId; });
    if (found == m_channels.end()) {
        return;
    }
    // Once erased, the channel is absent from the greeting of later viewers, and Publish() and
    // Apply() no longer find it.
    m_channels.erase(found);
    for (auto& [id, viewer] : m_viewers) {
        viewer->ForgetChannel(channelId);
        viewer->QueueText(UnadvertiseText({channelId}));
    }
}

void LiveViewers::ReportDroppedPictures() {
    for (auto& [id, viewer] : m_viewers) {
        // Zero means there is nothing new to tell, so a viewer that keeps up gets no warning.
        const std::uint64_t dropped = viewer->TakeUnreportedDrops();
        if (dropped > 0) {
            viewer->QueueText(StatusText(StatusLevel::Warning,
                                         std::to_string(dropped) +
                                             " pictures dropped: this viewer reads more slowly "
                                             "than the robot sends"));
        }
    }
}

// Only collects ids and leaves the map alone, so the caller can remove the viewers afterwards
// without disturbing this loop.
std::vector<ViewerId> LiveViewers::OverflowingViewers() const {
    std::vector<ViewerId> overflowing;
    for (const auto& [id, viewer] : m_viewers) {
        if (viewer->Overflowing()) {
            overflowing.push_back(id);
        }
    }
    return overflowing;
}
