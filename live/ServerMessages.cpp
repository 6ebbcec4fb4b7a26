/*
 * Builds what the live server sends: JSON texts put together by hand and the fixed binary header
 * that precedes a message payload. Strings that come from outside go through JsonQuoted(), while
 * keys and numbers are written directly. SessionLiveChannels() supplies the channel list, and its
 * ids are the ones the advertise and unadvertise texts carry.
 */
#include "live/ServerMessages.h"

#include "record/JsonText.h"
#include "record/SessionChannels.h"

std::vector<LiveChannel> SessionLiveChannels() {
    std::vector<LiveChannel> channels;
    const std::vector<SessionChannelInfo>& session = SessionChannels();
    for (std::size_t i = 0; i < session.size(); ++i) {
        const SessionChannelInfo& info = session[i];
        // The values follow the field order of LiveChannel. Five of them are strings, so a swapped
        // pair would still compile.
        channels.push_back({SessionLiveChannelId(i), info.topic, info.messageEncoding,
                            info.schemaName, info.schema, info.schemaEncoding, info.picture});
    }
    return channels;
}

// Position 0 becomes id 1 and position 4 becomes id 5, so 0 is not given to the first channel.
std::uint32_t SessionLiveChannelId(std::size_t sessionChannel) {
    return static_cast<std::uint32_t>(sessionChannel + 1);
}

std::string ServerInfoText(const std::string& name, const std::string& sessionId) {
    std::string text = R"({"op":"serverInfo","name":)" + JsonQuoted(name) + R"(,"capabilities":[])";
    if (!sessionId.empty()) {
        text += ",\"sessionId\":" + JsonQuoted(sessionId);
    }
    return text + "}";
}

// The comma is written before every entry but the first, so an empty list still gives a valid
// empty array.
std::string AdvertiseText(const std::vector<LiveChannel>& channels) {
    std::string text = R"({"op":"advertise","channels":[)";
    for (std::size_t i = 0; i < channels.size(); ++i) {
        const LiveChannel& channel = channels[i];
        text += (i == 0 ? "{\"id\":" : ",{\"id\":") + std::to_string(channel.id) +
                ",\"topic\":" + JsonQuoted(channel.topic) +
                ",\"encoding\":" + JsonQuoted(channel.encoding) +
                ",\"schemaName\":" + JsonQuoted(channel.schemaName) +
                ",\"schema\":" + JsonQuoted(channel.schema);
        if (!channel.schemaEncoding.empty()) {
            text += ",\"schemaEncoding\":" + JsonQuoted(channel.schemaEncoding);
        }
        text += "}";
    }
    return text + "]}";
}

// Ids 3 and 7 give {"op":"unadvertise","channelIds":[3,7]}.
std::string UnadvertiseText(const std::vector<std::uint32_t>& channelIds) {
    std::string text = R"({"op":"unadvertise","channelIds":[)";
    for (std::size_t i = 0; i < channelIds.size(); ++i) {
        text += (i == 0 ? "" : ",") + std::to_string(channelIds[i]);
    }
    return text + "]}";
}

// The level is sent as its number, so the values of StatusLevel are part of the protocol: Error is
// written as 2.
std::string StatusText(StatusLevel level, const std::string& message) {
    return R"({"op":"status","level":)" + std::to_string(static_cast<int>(level)) +
           ",\"message\":" + JsonQuoted(message) + "}";
}

// Shifting writes the lowest byte first whatever the machine's byte order. Subscription id
// 0x01020304 fills bytes 1 to 4 with 04 03 02 01, and the time fills bytes 5 to 12, which makes 13
// bytes with the opcode.
MessageDataHeader MessageDataFrameHeader(std::uint32_t subscriptionId, std::uint64_t timeNs) {
    MessageDataHeader header{};
    header[0] = 0x01;
    for (std::size_t i = 0; i < 4; ++i) {
        header[1 + i] = static_cast<std::uint8_t>(subscriptionId >> (8 * i));
    }
    for (std::size_t i = 0; i < 8; ++i) {
        header[5 + i] = static_cast<std::uint8_t>(timeNs >> (8 * i));
    }
    return header;
}
