#pragma once
// The text messages a live viewer may send: it may subscribe to channels and unsubscribe,
// nothing else; a viewer can never send anything on to the robot.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Longer texts end the connection: no message a viewer needs comes near it.
constexpr std::size_t kMaxClientTextBytes = 64 * 1024;
// Entries in one subscribe or unsubscribe message.
constexpr std::size_t kMaxClientListEntries = 1024;

struct Subscription {
    std::uint32_t id = 0;  // chosen by the viewer
    std::uint32_t channelId = 0;
};

struct ClientMessage {
    enum class Kind { Subscribe, Unsubscribe, Invalid, Oversized };
    Kind kind = Kind::Invalid;
    std::vector<Subscription> subscriptions;     // Subscribe
    std::vector<std::uint32_t> subscriptionIds;  // Unsubscribe
    std::string error;  // Invalid and Oversized: what is wrong, for the viewer
};

ClientMessage ParseClientMessage(std::string_view text);
