#pragma once
// Every live viewer of a session, without the sockets: who may join, what each one is sent when
// it joins, what its messages do, and which viewers want a channel's message. A message is
// encoded once (the caller asks Wanted() first) and queued for each viewer that subscribed; a
// viewer subscribed to nothing costs nothing.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "live/LiveViewer.h"
#include "live/ServerMessages.h"

constexpr std::size_t kMaxLiveViewers = 16;
// The close reason a viewer past the limit is given (at most 123 bytes, a WebSocket limit).
inline constexpr const char* kTooManyViewersReason =
    "Korvalis serves at most 16 live viewers; close one of them first";
// The close reason of a viewer whose queue passed kViewerQueueCloseFactor times its bound.
inline constexpr const char* kStoppedReadingReason =
    "Korvalis closed this viewer: it stopped reading and its unsent events passed the bound";
// Bad messages in a row after which a viewer is closed: each one earns a status reply, and
// replies are never dropped, so a flood must end somewhere.
constexpr std::size_t kMaxClientErrorsInRow = 64;

using ViewerId = std::uint64_t;

class LiveViewers {
public:
    LiveViewers(std::string serverName, std::string sessionId, std::vector<LiveChannel> channels,
                std::size_t viewerQueueBytes = kDefaultViewerQueueBytes);

    // A new viewer, with the server info and the advertisement queued; 0 when the limit is
    // reached (the caller closes it with kTooManyViewersReason).
    ViewerId Add();
    void Remove(ViewerId id);
    // The queue bound of the viewers that join from now on.
    void SetViewerQueueBytes(std::size_t bytes) { m_viewerQueueBytes = bytes; }
    LiveViewer* Find(ViewerId id);
    std::size_t Count() const { return m_viewers.size(); }
    std::vector<ViewerId> Ids() const;

    enum class Outcome { Keep, Close };
    // A text from the viewer: subscriptions change, and each mistake is answered with an error
    // status. Close when the text is oversized or the viewer keeps sending bad ones.
    Outcome HandleClientText(ViewerId id, std::string_view text);

    // Whether any viewer subscribed to the channel: if not, the message need not be encoded.
    bool Wanted(std::uint32_t channelId) const;
    // Whether any viewer subscribed to anything.
    bool AnySubscriptions() const;
    void Publish(std::uint32_t channelId, std::uint64_t timeNs,
                 const std::shared_ptr<const std::string>& payload);
    // The channel ends: every viewer is told and its subscription to it ends.
    void EndChannel(std::uint32_t channelId);
    // Viewers whose queues overflow with what may not be dropped: the caller closes them with
    // kStoppedReadingReason.
    std::vector<ViewerId> OverflowingViewers() const;
    // A warning status to each viewer that lost pictures since the last report.
    void ReportDroppedPictures();

    const std::vector<LiveChannel>& Channels() const { return m_channels; }

private:
    const LiveChannel* FindChannel(std::uint32_t channelId) const;
    std::string Apply(LiveViewer& viewer, const ClientMessage& message) const;

    std::string m_serverName;
    std::string m_sessionId;
    std::vector<LiveChannel> m_channels;
    std::size_t m_viewerQueueBytes;
    std::map<ViewerId, std::unique_ptr<LiveViewer>> m_viewers;
    ViewerId m_nextId = 1;
};
