// Guards the set of viewers: the greeting each one gets, the limit on their number, messages
// queued only for those that subscribed, answers to bad texts, and a channel that ends.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "live/LiveViewers.h"

namespace {

// Channel 1 is flagged as carrying pictures, which a full queue may drop, and channel 2 is not.
std::vector<LiveChannel> TwoChannels() {
    return {{1, "/camera/image", "json", "foxglove.RawImage", "{}", "jsonschema", true},
            {2, "/events/log", "json", "foxglove.Log", "{}", "jsonschema", false}};
}

// Every queued message's frame, front first; the queue ends empty.
std::vector<std::string> Drain(LiveViewer& viewer) {
    std::vector<std::string> frames;
    while (viewer.HasOutgoing()) {
        frames.push_back(viewer.Front().Frame());
        viewer.PopFront();
    }
    return frames;
}

// A new viewer's queue already holds the server info and the channel list, in that order. With the
// first viewer counted, the loop from 1 fills the set to kMaxLiveViewers; the next Add gives 0
// until Remove frees a place.
TEST(LiveViewers, GreetEachViewerAndServeAtMostSixteen) {
    LiveViewers viewers("Korvalis", "", TwoChannels());
    const ViewerId first = viewers.Add();
    ASSERT_NE(first, 0u);
    const std::vector<std::string> greeting = Drain(*viewers.Find(first));
    ASSERT_EQ(greeting.size(), 2u);
    EXPECT_EQ(greeting[0], ServerInfoText("Korvalis", ""));
    EXPECT_EQ(greeting[1], AdvertiseText(TwoChannels()));

    for (std::size_t i = 1; i < kMaxLiveViewers; ++i) {
        EXPECT_NE(viewers.Add(), 0u);
    }
    EXPECT_EQ(viewers.Add(), 0u);
    EXPECT_EQ(viewers.Count(), kMaxLiveViewers);
    viewers.Remove(first);
    EXPECT_NE(viewers.Add(), 0u);
    // A WebSocket close frame carries at most 125 bytes, two of them the close code, which leaves
    // 123 for the reason.
    EXPECT_LE(std::string(kTooManyViewersReason).size(), 123u);
}

TEST(LiveViewers, QueueAMessageOnlyForViewersThatSubscribed) {
    LiveViewers viewers("Korvalis", "", TwoChannels());
    const ViewerId watcher = viewers.Add();
    const ViewerId idle = viewers.Add();
    // The greetings are taken out first, so that whatever is queued later comes from the calls
    // below.
    Drain(*viewers.Find(watcher));
    Drain(*viewers.Find(idle));
    EXPECT_FALSE(viewers.Wanted(2));

    // Subscription id 42 and channel id 2 differ, so the frame checked below shows which of the
    // two is sent.
    ASSERT_EQ(viewers.HandleClientText(
                  watcher, R"({"op":"subscribe","subscriptions":[{"id":42,"channelId":2}]})"),
              LiveViewers::Outcome::Keep);
    EXPECT_FALSE(viewers.Find(watcher)->HasOutgoing());  // no error to report
    EXPECT_TRUE(viewers.Wanted(2));
    EXPECT_FALSE(viewers.Wanted(1));

    const auto payload = std::make_shared<const std::string>("{\"message\":\"hi\"}");
    viewers.Publish(2, 0x0102030405060708ull, payload);
    EXPECT_FALSE(viewers.Find(idle)->HasOutgoing());
    LiveViewer& viewer = *viewers.Find(watcher);
    ASSERT_TRUE(viewer.HasOutgoing());
    EXPECT_EQ(viewer.Front().payload, payload);  // shared, not copied
    // Opcode 1, then 42 as 2A 00 00 00, then the time lowest byte first. The length 13 is given
    // because the literal contains zero bytes, at which the string would otherwise end.
    EXPECT_EQ(viewer.Front().Frame(),
              std::string("\x01\x2A\0\0\0\x08\x07\x06\x05\x04\x03\x02\x01", 13) + *payload);

    ASSERT_EQ(viewers.HandleClientText(watcher, R"({"op":"unsubscribe","subscriptionIds":[42]})"),
              LiveViewers::Outcome::Keep);
    EXPECT_FALSE(viewers.Wanted(2));
}

TEST(LiveViewers, AnswerBadTextsWithAnErrorStatusAndCloseOnAFlood) {
    LiveViewers viewers("Korvalis", "", TwoChannels());
    const ViewerId id = viewers.Add();
    LiveViewer& viewer = *viewers.Find(id);
    Drain(viewer);

    EXPECT_EQ(viewers.HandleClientText(id, "garbage"), LiveViewers::Outcome::Keep);
    // One text with three entries: the first is accepted, the second reuses id 1 and the third
    // names a channel that does not exist. A bad entry does not undo the good one, and both errors
    // come back joined in one status.
    EXPECT_EQ(
        viewers.HandleClientText(id, R"({"op":"subscribe","subscriptions":[{"id":1,"channelId":2},)"
                                     R"({"id":1,"channelId":1},{"id":3,"channelId":9}]})"),
        LiveViewers::Outcome::Keep);
    const std::vector<std::string> answers = Drain(viewer);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0], StatusText(StatusLevel::Error, "not a JSON object"));
    EXPECT_EQ(answers[1],
              StatusText(StatusLevel::Error, "subscription id 1 is in use; no channel 9"));
    EXPECT_TRUE(viewers.Wanted(2));  // the good entry took effect

    // The two texts above and these make kMaxClientErrorsInRow bad texts in a row, and each still
    // gives Keep; the one after the loop gives Close.
    for (std::size_t i = 0; i < kMaxClientErrorsInRow - 2; ++i) {
        ASSERT_EQ(viewers.HandleClientText(id, R"({"op":"setParameters"})"),
                  LiveViewers::Outcome::Keep);
    }
    EXPECT_EQ(viewers.HandleClientText(id, R"({"op":"setParameters"})"),
              LiveViewers::Outcome::Close);
    EXPECT_EQ(viewers.HandleClientText(id, std::string(kMaxClientTextBytes + 1, ' ')),
              LiveViewers::Outcome::Close);
    EXPECT_EQ(viewers.HandleClientText(12345, "{}"), LiveViewers::Outcome::Close);
}

TEST(LiveViewers, TellEveryViewerWhenAChannelEndsAndReportDroppedPictures) {
    LiveViewers viewers("Korvalis", "", TwoChannels(), 750);
    const ViewerId id = viewers.Add();
    LiveViewer& viewer = *viewers.Find(id);
    Drain(viewer);
    ASSERT_EQ(viewers.HandleClientText(
                  id, R"({"op":"subscribe","subscriptions":[{"id":1,"channelId":1}]})"),
              LiveViewers::Outcome::Keep);
    const auto picture = std::make_shared<const std::string>(std::string(287, 'p'));
    // Each picture takes 287 + 13 header bytes = 300, so two fit into 750 and a third would make
    // 900. The third and the fourth each push out the oldest, which leaves those with times 3 and
    // 4.
    viewers.Publish(1, 1, picture);
    viewers.Publish(1, 2, picture);
    viewers.Publish(1, 3, picture);
    viewers.Publish(1, 4, picture);
    EXPECT_EQ(viewer.DroppedPictures(), 2u);
    viewers.ReportDroppedPictures();
    viewers.ReportDroppedPictures();  // nothing new to report

    // Pictures already queued for the channel stay, and the notice goes behind them and the
    // warning. With 600 bytes of pictures, 108 of warning and 37 of notice the queue holds 745,
    // just within 750, so nothing more is dropped.
    viewers.EndChannel(1);
    EXPECT_FALSE(viewers.Wanted(1));
    const std::vector<std::string> frames = Drain(viewer);
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[2],
              StatusText(StatusLevel::Warning,
                         "2 pictures dropped: this viewer reads more slowly than the robot sends"));
    EXPECT_EQ(frames[3], UnadvertiseText({1}));
    EXPECT_EQ(viewers.HandleClientText(
                  id, R"({"op":"subscribe","subscriptions":[{"id":1,"channelId":1}]})"),
              LiveViewers::Outcome::Keep);
    EXPECT_TRUE(viewer.HasOutgoing());  // an error: the channel is gone
    EXPECT_EQ(viewers.Channels().size(), 1u);
}

}  // namespace

// A viewer that subscribed to every channel of a session and never reads: whatever carries the
// camera's pictures or colour maps, decoded or as the robot sent them, makes room for newer
// ones, so the queue stays within its bound however long the session runs.
TEST(LiveViewers, ViewerThatNeverReadsStaysWithinItsBoundOnEveryPictureChannel) {
    constexpr std::size_t kBoundBytes = 256 * 1024;
    LiveViewers viewers("Korvalis", "", SessionLiveChannels(), kBoundBytes);
    const ViewerId silent = viewers.Add();
    std::string subscribe = R"({"op":"subscribe","subscriptions":[)";
    // Each subscription takes its channel's id as its own. The comma is left out only for id 1, so
    // the JSON is valid only while the channel with id 1 comes first in the list.
    for (const LiveChannel& channel : viewers.Channels()) {
        const std::string id = std::to_string(channel.id);
        subscribe +=
            (channel.id == 1 ? "" : ",") + ("{\"id\":" + id + ",\"channelId\":" + id + "}");
    }
    ASSERT_EQ(viewers.HandleClientText(silent, subscribe + "]}"), LiveViewers::Outcome::Keep);
    // Takes out the greeting, so that the first channel starts with an empty queue, as the others
    // do after the Drain that ends each round.
    Drain(*viewers.Find(silent));

    const struct {
        const char* topic;
        std::size_t bytes;  // of one message, about what the robot's sends make
    } pictureChannels[] = {
        {"/robot/reply/yuv10", 31704},   {"/robot/reply/jpeg", 12000},
        {"/robot/reply/colormap", 6340}, {"/camera/compressed", 16000},
        {"/camera/image", 101400},       {"/colormap/0", 8500},
    };
    for (const auto& channel : pictureChannels) {
        SCOPED_TRACE(channel.topic);
        std::uint32_t channelId = 0;
        for (const LiveChannel& candidate : viewers.Channels()) {
            if (candidate.topic == channel.topic) {
                channelId = candidate.id;
            }
        }
        // Still 0 when the topic was not found; stopping here keeps the loop below from publishing
        // to no channel.
        ASSERT_NE(channelId, 0u);
        const auto payload = std::make_shared<const std::string>(channel.bytes, 'p');
        // 200 messages overrun the bound of 262144 bytes on each channel: the smallest, 6340 + 13
        // bytes, fits only 41 times (260473 bytes), and the largest, 101413 bytes, twice.
        for (std::uint64_t tick = 0; tick < 200; ++tick) {
            viewers.Publish(channelId, tick, payload);
        }
        EXPECT_LE(viewers.Find(silent)->QueuedBytes(), kBoundBytes);
        EXPECT_GT(viewers.Find(silent)->DroppedPictures(), 0u);
        Drain(*viewers.Find(silent));
    }
}
