// Guards the link's thread: jobs one at a time in the order posted, hand-backs on the owner's
// thread in the same order and only when delivered, waiting that really waits, a stop that
// ends cleanly with a job running (also one that waits for the owner's thread), and posts
// only from the owner's thread. Also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/LinkWorker.h"

namespace {

using namespace std::chrono_literals;

#ifdef NDEBUG
constexpr bool kAssertionsAbort = false;
#else
constexpr bool kAssertionsAbort = true;
#endif

// Opened by the test thread; a job that waits on it holds the worker.
class Gate {
public:
    void Open() {
        {
            const std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }
    void Wait() {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

}  // namespace

TEST(LinkWorker, JobsRunOnItsThreadInOrderAndHandBacksWaitForDelivery) {
    std::atomic<int> wakes{0};
    LinkWorker worker([&wakes] { ++wakes; });
    const std::thread::id owner = std::this_thread::get_id();
    std::vector<int> worked;  // written by the jobs only, read after WaitIdle
    std::vector<int> handedBack;
    bool workedAway = true;
    for (int i = 0; i < 20; ++i) {
        worker.Post(
            [&, i] {
                workedAway = workedAway && std::this_thread::get_id() != owner;
                worked.push_back(i);
            },
            [&, i] {
                EXPECT_EQ(std::this_thread::get_id(), owner);
                handedBack.push_back(i);
            });
    }
    while (wakes.load() < 20) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(handedBack.empty());  // nothing runs on the owner's thread unasked
    EXPECT_EQ(worker.Pending(), 20u);
    worker.RunHandBacks();
    std::vector<int> expected(20);
    for (int i = 0; i < 20; ++i) {
        expected[static_cast<std::size_t>(i)] = i;
    }
    EXPECT_TRUE(workedAway);
    EXPECT_EQ(worked, expected);
    EXPECT_EQ(handedBack, expected);
    EXPECT_EQ(worker.Pending(), 0u);
}

TEST(LinkWorker, WaitIdleWaitsForARunningJobAndForWhatItsHandBackPosts) {
    LinkWorker worker;
    Gate gate;
    std::vector<const char*> order;
    worker.Post([&] { gate.Wait(); },
                [&] {
                    order.push_back("first");
                    worker.Post({}, [&] { order.push_back("posted by the first"); });
                });
    worker.Post({}, [&] { order.push_back("second"); });
    std::thread opener([&] {
        std::this_thread::sleep_for(50ms);
        gate.Open();
    });
    worker.WaitIdle();
    opener.join();
    EXPECT_EQ(order, (std::vector<const char*>{"first", "second", "posted by the first"}));
    EXPECT_EQ(worker.Pending(), 0u);
}

// A hand-back that waits (a message box's loop, a disconnect) delivers the later ones itself;
// each still runs once, in order.
TEST(LinkWorker, AHandBackThatWaitsKeepsTheOrder) {
    LinkWorker worker;
    std::vector<int> order;
    worker.Post({}, [&] {
        order.push_back(1);
        worker.WaitIdle();
    });
    worker.Post({}, [&] { order.push_back(2); });
    worker.Post({}, [&] { order.push_back(3); });
    worker.WaitIdle();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(LinkWorker, StopLetsTheRunningJobEndAndDropsTheRest) {
    LinkWorker worker;
    Gate started;
    Gate release;
    std::atomic<bool> firstEnded{false};
    std::atomic<bool> secondRan{false};
    bool handedBack = false;
    worker.Post(
        [&] {
            started.Open();
            release.Wait();
            firstEnded = true;
        },
        [&] { handedBack = true; });
    worker.Post([&] { secondRan = true; }, [&] { handedBack = true; });
    started.Wait();
    std::thread releaser([&] {
        std::this_thread::sleep_for(50ms);
        release.Open();
    });
    worker.Stop();
    releaser.join();
    EXPECT_TRUE(firstEnded);
    EXPECT_FALSE(secondRan);
    worker.Post([&] { secondRan = true; });
    worker.RunHandBacks();
    worker.WaitIdle();
    EXPECT_FALSE(secondRan);
    EXPECT_FALSE(handedBack);
    EXPECT_EQ(worker.Pending(), 0u);
}

// The job waits in a call to the owner's thread, which stops instead of running it: the call
// is refused, the job ends, and Stop returns.
TEST(LinkWorker, StopReleasesAJobThatWaitsForTheOwnersThread) {
    LinkWorker worker;
    std::atomic<int> answer{0};  // 1 ran, 2 refused
    bool called = false;
    bool handedBack = false;
    worker.Post([&] { answer = worker.HandBacks().Call([&called] { called = true; }) ? 1 : 2; },
                [&] { handedBack = true; });
    worker.HandBacks().WaitForWork();  // the call waits
    worker.Stop();
    EXPECT_EQ(answer.load(), 2);
    worker.RunHandBacks();
    EXPECT_FALSE(called);
    EXPECT_FALSE(handedBack);
    EXPECT_TRUE(worker.Idle());
}

TEST(LinkWorker, APostOffTheOwnersThreadIsRefused) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    LinkWorker worker;
    std::atomic<bool> ran{false};
    EXPECT_DEBUG_DEATH(
        {
            std::thread other([&] { worker.Post([&ran] { ran = true; }); });
            other.join();
        },
        "owner's thread");
    if (!kAssertionsAbort) {
        EXPECT_EQ(worker.Pending(), 0u);
    }
    worker.Post({});  // from the owner: runs, after anything posted before
    worker.WaitIdle();
    EXPECT_FALSE(ran);
}
