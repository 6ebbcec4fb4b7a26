// Guards one viewer's state: one subscription per id and per channel, and a queue that stays
// within its bound by dropping the oldest pictures, never an event.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "live/LiveViewer.h"

namespace {

OutgoingMessage Message(const std::string& payload, bool picture) {
    OutgoingMessage message;
    message.binary = true;
    message.header = MessageDataFrameHeader(7, 9);
    message.payload = std::make_shared<const std::string>(payload);
    message.picture = picture;
    return message;
}

// The payloads still queued, front first.
std::vector<std::string> Queued(LiveViewer viewer) {
    std::vector<std::string> payloads;
    while (viewer.HasOutgoing()) {
        payloads.push_back(*viewer.Front().payload);
        viewer.PopFront();
    }
    return payloads;
}

TEST(LiveViewerSubscriptions, OneChannelPerIdAndOneIdPerChannel) {
    LiveViewer viewer;
    EXPECT_EQ(viewer.Subscribe({1, 10}, true), "");
    EXPECT_NE(viewer.Subscribe({1, 11}, true), "");   // id in use
    EXPECT_NE(viewer.Subscribe({2, 10}, true), "");   // channel subscribed already
    EXPECT_NE(viewer.Subscribe({3, 12}, false), "");  // no such channel
    EXPECT_NE(viewer.Unsubscribe(5), "");
    EXPECT_EQ(viewer.Subscriptions().size(), 1u);

    EXPECT_EQ(viewer.Unsubscribe(1), "");
    EXPECT_EQ(viewer.Subscribe({1, 11}, true), "");  // an id may be reused once free
    EXPECT_EQ(viewer.Subscribe({2, 10}, true), "");
    std::uint32_t id = 0;
    ASSERT_TRUE(viewer.SubscriptionFor(10, id));
    EXPECT_EQ(id, 2u);

    viewer.ForgetChannel(10);
    EXPECT_FALSE(viewer.SubscriptionFor(10, id));
    EXPECT_EQ(viewer.Subscribe({2, 12}, true), "");
}

TEST(LiveViewerQueue, DropsTheOldestPicturesFirstAndNeverAnEvent) {
    // 13-byte headers: a picture of 287 payload bytes takes 300, an event of 37 takes 50.
    const std::string picture(287, 'p');
    const std::string event(37, 'e');
    LiveViewer viewer(1000);
    viewer.Queue(Message("P1" + picture.substr(2), true));
    viewer.Queue(Message("E1" + event.substr(2), false));
    viewer.Queue(Message("P2" + picture.substr(2), true));
    viewer.Queue(Message("E2" + event.substr(2), false));
    EXPECT_EQ(viewer.QueuedBytes(), 700u);
    viewer.Queue(Message("P3" + picture.substr(2), true));  // 1000: just fits
    EXPECT_EQ(viewer.DroppedPictures(), 0u);
    viewer.Queue(Message("E3" + event.substr(2), false));  // P1 makes room
    EXPECT_EQ(viewer.DroppedPictures(), 1u);
    EXPECT_EQ(viewer.QueuedBytes(), 750u);

    // Events past the bound: every picture goes, every event stays.
    for (int i = 4; i < 20; ++i) {
        viewer.Queue(
            Message("E" + std::to_string(i) + event.substr(0, event.size() - 2 - (i > 9 ? 1u : 0u)),
                    false));
    }
    EXPECT_EQ(viewer.DroppedPictures(), 3u);
    // A picture that cannot fit even with every picture gone is dropped itself.
    viewer.Queue(Message("P4" + picture.substr(2), true));
    EXPECT_EQ(viewer.DroppedPictures(), 4u);
    EXPECT_EQ(viewer.TakeUnreportedDrops(), 4u);
    EXPECT_EQ(viewer.TakeUnreportedDrops(), 0u);

    const std::vector<std::string> queued = Queued(viewer);
    ASSERT_EQ(queued.size(), 19u);
    for (std::size_t i = 0; i < queued.size(); ++i) {
        EXPECT_EQ(queued[i].substr(0, queued[i].find('e')), "E" + std::to_string(i + 1));
    }
}

// Events that pile up past the bound are kept, but only so far: past twice the bound the viewer
// has stopped reading and its owner must close it.
TEST(LiveViewerQueue, OverflowsOnceWhatMayNotBeDroppedPassesTwiceItsBound) {
    LiveViewer viewer(1000);
    const std::string event(37, 'e');  // 50 bytes with the header
    for (int i = 0; i < 40; ++i) {
        viewer.Queue(Message(event, false));
        EXPECT_FALSE(viewer.Overflowing()) << i;
    }
    viewer.Queue(Message(event, false));
    EXPECT_TRUE(viewer.Overflowing());
    viewer.PopFront();
    EXPECT_FALSE(viewer.Overflowing());
}

TEST(LiveViewerQueue, HandsOutWholeFramesAndCountsWhatLeaves) {
    LiveViewer viewer(1000);
    viewer.QueueText("{\"op\":\"status\"}");
    viewer.Queue(Message("abc", true));
    EXPECT_EQ(viewer.QueuedBytes(), 15u + 16u);
    EXPECT_EQ(viewer.Front().Frame(), "{\"op\":\"status\"}");
    viewer.PopFront();
    const std::string frame = viewer.Front().Frame();
    EXPECT_EQ(frame, std::string("\x01\x07\0\0\0\x09\0\0\0\0\0\0\0abc", 16));
    viewer.PopFront();
    EXPECT_EQ(viewer.QueuedBytes(), 0u);
    EXPECT_FALSE(viewer.HasOutgoing());

    viewer.Queue(Message(std::string(2000, 'p'), true));  // larger than the bound alone
    EXPECT_FALSE(viewer.HasOutgoing());
    EXPECT_EQ(viewer.DroppedPictures(), 1u);
}

}  // namespace
