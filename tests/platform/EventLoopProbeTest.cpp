// Guards the event-loop probe: a thread held away from its loop shows as a late firing.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include <chrono>
#include <thread>

#include "platform/EventLoopProbe.h"

namespace {

constexpr int kHoldMs = 150;

void HoldThread(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

TEST(EventLoopProbe, AHandlerHoldingTheThreadShowsAsLatenessAndTheProbeFiresOnAfterIt) {
    EventLoopProbe probe;
    probe.Start();
    bool held = false;
    QTimer::singleShot(20, [&] {
        HoldThread(kHoldMs);
        held = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return held; }, 10000));
    const std::int64_t firingsAfterHold = probe.Count();
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe.Count() > firingsAfterHold + 2; }, 10000));
    probe.Stop();
    // Due at most one interval after the hold began, it cannot fire before the hold ends.
    EXPECT_GE(probe.LongestLatenessMs(), kHoldMs - EventLoopProbe::kDefaultIntervalMs);
}

TEST(EventLoopProbe, AStallThatTheStopEndsIsCounted) {
    EventLoopProbe probe;
    probe.Start();
    HoldThread(kHoldMs);
    probe.Stop();
    EXPECT_EQ(probe.Count(), 0);
    EXPECT_GE(probe.LongestLatenessMs(), kHoldMs - EventLoopProbe::kDefaultIntervalMs);
}

TEST(EventLoopProbe, AStoppedProbeStaysQuietAndAStartBeginsAfresh) {
    EventLoopProbe probe;
    probe.Start();
    HoldThread(kHoldMs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe.Count() >= 2; }, 10000));
    probe.Stop();
    const std::int64_t count = probe.Count();
    QTest::qWait(50);
    EXPECT_EQ(probe.Count(), count);
    EXPECT_FALSE(probe.Running());

    probe.Start();
    EXPECT_TRUE(probe.Running());
    EXPECT_EQ(probe.Count(), 0);
    EXPECT_EQ(probe.LongestLatenessMs(), 0.0);
    probe.Stop();
}

}  // namespace
