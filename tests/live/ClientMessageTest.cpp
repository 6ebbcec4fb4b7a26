// Guards the reading of a viewer's texts: subscribe and unsubscribe taken as the protocol shapes
// them, anything else refused with a reason, whatever the bytes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "live/ClientMessage.h"
#include "live/JsonReader.h"

namespace {

using Kind = ClientMessage::Kind;

// Runs literal JSON texts through ParseClientMessage and checks the kind, ids and error that come
// back, then calls ReadJson directly for string escapes and limits. Accepted texts fill the list
// that belongs to their kind; refused ones come back as Invalid, or as Oversized past the byte
// limit. The limits on size, depth and value count are each tried at the last accepted value and
// one past it.
TEST(ClientMessage, ReadsSubscribeAndUnsubscribe) {
    // Keys may come in either order, the unknown key extra is skipped, and white space may stand
    // around and inside the object; 4294967295 is the largest id 32 bits hold.
    const ClientMessage subscribe = ParseClientMessage(
        " {\"op\":\"subscribe\",\n \"subscriptions\":[{\"id\":0,\"channelId\":3},"
        "{\"channelId\":5,\"id\":4294967295,\"extra\":[null,true]}]}\t");
    ASSERT_EQ(subscribe.kind, Kind::Subscribe) << subscribe.error;
    ASSERT_EQ(subscribe.subscriptions.size(), 2u);
    EXPECT_EQ(subscribe.subscriptions[0].id, 0u);
    EXPECT_EQ(subscribe.subscriptions[0].channelId, 3u);
    EXPECT_EQ(subscribe.subscriptions[1].id, 4294967295u);
    EXPECT_EQ(subscribe.subscriptions[1].channelId, 5u);

    const ClientMessage unsubscribe =
        ParseClientMessage(R"({"subscriptionIds":[0,1],"op":"unsubscribe"})");
    ASSERT_EQ(unsubscribe.kind, Kind::Unsubscribe) << unsubscribe.error;
    EXPECT_EQ(unsubscribe.subscriptionIds, (std::vector<std::uint32_t>{0, 1}));

    // An empty list is a valid request; leaving the list out is not, as the next test shows.
    EXPECT_EQ(ParseClientMessage(R"({"op":"subscribe","subscriptions":[]})").kind, Kind::Subscribe);
}

TEST(ClientMessage, RefusesEverythingElseWithAReason) {
    // An id must be written as plain digits: 1e0 is refused although it equals 1, 01 because JSON
    // allows no leading zero, and 4294967296 because it is one more than 32 bits hold.
    const char* const cases[] = {
        "",
        "null",
        "[]",
        "{",
        "{}",
        R"({"op":1})",
        R"({"op":"subscribe"})",
        R"({"op":"subscribe","subscriptions":{}})",
        R"({"op":"subscribe","subscriptions":[{"id":1}]})",
        R"({"op":"subscribe","subscriptions":[{"id":-1,"channelId":1}]})",
        R"({"op":"subscribe","subscriptions":[{"id":1.5,"channelId":1}]})",
        R"({"op":"subscribe","subscriptions":[{"id":1e0,"channelId":1}]})",
        R"({"op":"subscribe","subscriptions":[{"id":4294967296,"channelId":1}]})",
        R"({"op":"subscribe","subscriptions":[{"id":99999999999999999999999,"channelId":1}]})",
        R"({"op":"subscribe","subscriptions":[{"id":"1","channelId":1}]})",
        R"({"op":"subscribe","subscriptions":[{"id":01,"channelId":1}]})",
        R"({"op":"subscribe","subscriptions":[1]})",
        R"({"op":"subscribe","subscriptions":[]} x)",
        R"({"op":"unsubscribe","subscriptionIds":[{"id":1}]})",
        R"({"op":"unsubscribe","subscriptionIds":"1"})",
        R"({"op":"unsubscribe","subscriptionIds":[1,]})",
        R"({"op":"advertise","channels":[{"id":1,"topic":"/cmd","encoding":"json"}]})",
        R"({"op":"getParameters","parameterNames":[]})",
        R"({"op":"subscribeConnectionGraph"})",
        "{\"op\":\"subscr\\ibe\"}",
        "{\"op\":\"sub\x01scribe\"}",
        "{\"op\":\"subscribe\",\"subscriptions\":[[[[[[[[[[]]]]]]]]]]}",
    };
    for (const char* text : cases) {
        const ClientMessage message = ParseClientMessage(text);
        EXPECT_EQ(message.kind, Kind::Invalid) << text;
        EXPECT_FALSE(message.error.empty()) << text;
    }
}

TEST(ClientMessage, RefusesTooManyEntriesAndOversizedTexts) {
    std::string many = R"({"op":"unsubscribe","subscriptionIds":[0)";
    // The list already holds 0, so adding 1 to kMaxClientListEntries makes it one entry too long.
    for (std::size_t i = 1; i <= kMaxClientListEntries; ++i) {
        many += "," + std::to_string(i);
    }
    EXPECT_EQ(ParseClientMessage(many + "]}").kind, Kind::Invalid);

    const std::string padded = R"({"op":"subscribe","subscriptions":[],"pad":")";
    // The 2 leaves room for the closing quote and brace, so the text ends exactly on the limit.
    std::string justFits =
        padded + std::string(kMaxClientTextBytes - padded.size() - 2, 'x') + "\"}";
    ASSERT_EQ(justFits.size(), kMaxClientTextBytes);
    EXPECT_EQ(ParseClientMessage(justFits).kind, Kind::Subscribe);
    // The added space is harmless JSON, so only the length can cause the refusal.
    EXPECT_EQ(ParseClientMessage(justFits + " ").kind, Kind::Oversized);
}

TEST(JsonReader, DecodesEscapesAndKeepsWithinItsLimits) {
    JsonValue value;
    ASSERT_TRUE(ReadJson(R"("a\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00\ud800x")", {}, value));
    // The pair d83d de00 joins into one four-byte UTF-8 character, while the lone surrogate d800
    // becomes U+FFFD, the bytes EF BF BD.
    EXPECT_EQ(value.text, "a\"\\/\b\f\n\r\t\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBDx");

    const JsonLimits limits{3, 10};
    EXPECT_TRUE(ReadJson("[[[1]]]", limits, value));
    EXPECT_FALSE(ReadJson("[[[[1]]]]", limits, value));
    // The array counts as a value too: nine numbers make 10, ten make 11.
    EXPECT_TRUE(ReadJson("[1,2,3,4,5,6,7,8,9]", limits, value));
    EXPECT_FALSE(ReadJson("[1,2,3,4,5,6,7,8,9,10]", limits, value));
    EXPECT_FALSE(ReadJson(std::string(100000, '['), {}, value));
    EXPECT_FALSE(ReadJson("\"\\u12\"", {}, value));
    EXPECT_FALSE(ReadJson("\"open", {}, value));
}

}  // namespace
