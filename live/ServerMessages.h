#pragma once
// What the live server sends a viewer: the JSON texts (server info, advertise, unadvertise,
// status) and the binary message-data frame, in the Foxglove WebSocket protocol
// (subprotocol "foxglove.websocket.v1").

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char* kLiveSubprotocol = "foxglove.websocket.v1";

struct LiveChannel {
    std::uint32_t id = 0;
    std::string topic;
    std::string encoding;
    std::string schemaName;
    std::string schema;
    std::string schemaEncoding;  // left out of the advertisement when empty
    bool picture = false;        // may be dropped for a viewer that reads slowly
};

// Every channel of a session recording, with the same topics, encodings and schemas; a
// channel's id is its position in SessionChannels() plus one.
std::vector<LiveChannel> SessionLiveChannels();
std::uint32_t SessionLiveChannelId(std::size_t sessionChannel);

enum class StatusLevel : int { Info = 0, Warning = 1, Error = 2 };

// No capabilities: viewers only subscribe. `sessionId` is left out when empty.
std::string ServerInfoText(const std::string& name, const std::string& sessionId);
std::string AdvertiseText(const std::vector<LiveChannel>& channels);
std::string UnadvertiseText(const std::vector<std::uint32_t>& channelIds);
std::string StatusText(StatusLevel level, const std::string& message);

// Opcode 1, the subscription id and the receive time, little-endian; the payload follows.
constexpr std::size_t kMessageDataHeaderBytes = 13;
using MessageDataHeader = std::array<std::uint8_t, kMessageDataHeaderBytes>;
MessageDataHeader MessageDataFrameHeader(std::uint32_t subscriptionId, std::uint64_t timeNs);
