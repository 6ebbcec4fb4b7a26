/*
 * Turns a viewer's text into a checked ClientMessage, with failures reported in the result instead
 * of thrown. ParseClientMessage bounds the size, reads the JSON tree and picks a parser by "op";
 * the parsers take their array through List and their numbers through Id. A message is accepted
 * whole or not at all.
 */
#include "live/ClientMessage.h"

#include <cstdint>
#include <optional>

#include "live/JsonReader.h"

namespace {

ClientMessage Invalid(std::string error) {
    ClientMessage message;
    message.error = std::move(error);
    return message;
}

// Accepts null so that the result of Member can be passed straight in: an absent field and one of
// the wrong type or range both come back as nullopt. 1.0 and -1 are refused too, as the reader
// does not mark them as unsigned.
std::optional<std::uint32_t> Id(const JsonValue* value) {
    if (value == nullptr || value->type != JsonValue::Type::Number || !value->isUnsigned ||
        value->unsignedValue > UINT32_MAX) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value->unsignedValue);
}

const JsonValue* List(const JsonValue& root, const char* name) {
    const JsonValue* list = root.Member(name);
    return list != nullptr && list->type == JsonValue::Type::Array ? list : nullptr;
}

ClientMessage ParseSubscribe(const JsonValue& root) {
    const JsonValue* list = List(root, "subscriptions");
    if (list == nullptr) {
        return Invalid("subscribe needs an array \"subscriptions\"");
    }
    // A full list still fits the reader's default limit of 4096 values: 1024 entries of one object
    // and two numbers make 3072, plus the root, "op" and the array, 3075.
    if (list->items.size() > kMaxClientListEntries) {
        return Invalid("too many subscriptions in one message");
    }
    ClientMessage message;
    message.kind = ClientMessage::Kind::Subscribe;
    for (const JsonValue& entry : list->items) {
        // An entry that is no object has no members, so it fails the check below like one without
        // ids.
        const auto id = Id(entry.Member("id"));
        const auto channelId = Id(entry.Member("channelId"));
        if (!id || !channelId) {
            return Invalid(
                "each subscription needs \"id\" and \"channelId\", integers from 0 to "
                "4294967295");
        }
        message.subscriptions.push_back({*id, *channelId});
    }
    return message;
}

ClientMessage ParseUnsubscribe(const JsonValue& root) {
    const JsonValue* list = List(root, "subscriptionIds");
    if (list == nullptr) {
        return Invalid("unsubscribe needs an array \"subscriptionIds\"");
    }
    if (list->items.size() > kMaxClientListEntries) {
        return Invalid("too many subscription ids in one message");
    }
    ClientMessage message;
    message.kind = ClientMessage::Kind::Unsubscribe;
    for (const JsonValue& entry : list->items) {
        // Here the entries are the numbers themselves, not objects that hold them.
        const auto id = Id(&entry);
        if (!id) {
            return Invalid("subscription ids are integers from 0 to 4294967295");
        }
        message.subscriptionIds.push_back(*id);
    }
    return message;
}

}  // namespace

ClientMessage ParseClientMessage(std::string_view text) {
    // Checked before parsing, so an overlong text costs no tree. Its own kind lets the caller tell
    // it from a message that is merely invalid.
    if (text.size() > kMaxClientTextBytes) {
        ClientMessage message = Invalid("message too long");
        message.kind = ClientMessage::Kind::Oversized;
        return message;
    }
    JsonValue root;
    if (!ReadJson(text, JsonLimits{}, root) || root.type != JsonValue::Type::Object) {
        return Invalid("not a JSON object");
    }
    const JsonValue* op = root.Member("op");
    if (op == nullptr || op->type != JsonValue::Type::String) {
        return Invalid("no \"op\"");
    }
    if (op->text == "subscribe") {
        return ParseSubscribe(root);
    }
    if (op->text == "unsubscribe") {
        return ParseUnsubscribe(root);
    }
    // Publishing, services, parameters and the rest are not offered.
    return Invalid("unsupported op");
}
