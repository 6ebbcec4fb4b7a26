// Guards the hand-off to the window's thread: work runs there in the order handed over, a call
// returns only once its work ran, several threads keep each one's order, and the calls that
// would wait for themselves or run on the wrong thread are refused. Also run under
// ThreadSanitizer.
//
// The refusals are debug assertions as well: in a debug build the tests check that the
// assertion fires (in a child process), in an optimised build that the refusal runs nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <thread>
#include <utility>
#include <vector>

#include "platform/HandOff.h"

namespace {

#ifdef NDEBUG
constexpr bool kAssertionsAbort = false;
#else
constexpr bool kAssertionsAbort = true;
#endif

class HandOffTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The statement under a death test starts threads: the child runs the test afresh.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

// Runs what is handed over until `done` holds, as the window's thread does between events.
template <typename Done>
void RunUntil(HandOff& handOff, Done done) {
    while (!done()) {
        if (!handOff.RunPending()) {
            handOff.WaitForWork();
        }
    }
}

TEST_F(HandOffTest, PostsAndCallsRunOnTheOwnersThreadInTheOrderMade) {
    std::atomic<int> wakes{0};
    HandOff handOff([&wakes] { ++wakes; });
    const std::thread::id owner = std::this_thread::get_id();
    std::vector<int> ran;  // the owner's thread only
    bool allOnOwner = true;
    bool callsWaited = true;  // read by the test after the join
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        for (int i = 0; i < 300; ++i) {
            const auto record = [&, i] {
                ran.push_back(i);
                allOnOwner = allOnOwner && std::this_thread::get_id() == owner;
            };
            if (i % 3 == 2) {
                EXPECT_TRUE(handOff.Call(record));
                // Everything handed over before the call has run by now.
                callsWaited = callsWaited && ran.size() == static_cast<std::size_t>(i) + 1;
            } else {
                handOff.Post(record);
            }
        }
        handOff.Post([&finished] { finished = true; });
    });
    RunUntil(handOff, [&finished] { return finished.load(); });
    worker.join();
    ASSERT_EQ(ran.size(), 300u);
    for (int i = 0; i < 300; ++i) {
        EXPECT_EQ(ran[static_cast<std::size_t>(i)], i);
    }
    EXPECT_TRUE(allOnOwner);
    EXPECT_TRUE(callsWaited);
    EXPECT_EQ(wakes.load(), 301);  // one a hand-over
}

// Several threads at once: every piece of work runs once, and each thread's in its order.
TEST_F(HandOffTest, PostsAndCallsFromSeveralThreadsKeepEachThreadsOrder) {
    HandOff handOff;
    constexpr int kThreads = 4;
    constexpr int kEach = 200;
    std::vector<std::vector<int>> ran(kThreads);  // the owner's thread only
    std::atomic<int> threadsDone{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                const auto record = [&ran, t, i] { ran[static_cast<std::size_t>(t)].push_back(i); };
                if (i % 4 == (t % 4)) {
                    EXPECT_TRUE(handOff.Call(record));
                } else {
                    handOff.Post(record);
                }
            }
            handOff.Post([&threadsDone] { ++threadsDone; });
        });
    }
    RunUntil(handOff, [&threadsDone] { return threadsDone.load() == kThreads; });
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::vector<int> expected(kEach);
    for (int i = 0; i < kEach; ++i) {
        expected[static_cast<std::size_t>(i)] = i;
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(ran[static_cast<std::size_t>(t)], expected) << "thread " << t;
    }
}

// Work that runs the hand-off again (a message box's loop) runs the later work in its place.
TEST_F(HandOffTest, WorkThatRunsTheHandOffAgainKeepsTheOrder) {
    HandOff handOff;
    std::vector<int> order;
    handOff.Post([&] {
        order.push_back(1);
        handOff.RunPending();
    });
    handOff.Post([&] { order.push_back(2); });
    handOff.Post([&] { order.push_back(3); });
    EXPECT_TRUE(handOff.RunPending());
    EXPECT_FALSE(handOff.RunPending());
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

// On its owner's thread a call would wait for itself for ever.
TEST_F(HandOffTest, ACallOnTheOwnersThreadIsRefusedAndRunsNothing) {
    HandOff handOff;
    bool ran = false;
    bool answer = true;
    EXPECT_DEBUG_DEATH(answer = handOff.Call([&ran] { ran = true; }), "owner's thread");
    if (!kAssertionsAbort) {
        EXPECT_FALSE(answer);
    }
    EXPECT_FALSE(handOff.RunPending()) << "the refused call was left to run";
    EXPECT_FALSE(ran);
}

TEST_F(HandOffTest, RunPendingOffTheOwnersThreadRunsNothing) {
    HandOff handOff;
    bool ran = false;
    handOff.Post([&ran] { ran = true; });
    bool answer = true;
    EXPECT_DEBUG_DEATH(
        {
            std::thread other([&] { answer = handOff.RunPending(); });
            other.join();
        },
        "owner's thread");
    if (!kAssertionsAbort) {
        EXPECT_FALSE(answer);
    }
    EXPECT_FALSE(ran);
    EXPECT_TRUE(handOff.RunPending());
    EXPECT_TRUE(ran);
}

// Closing releases a call that waits (false, its work never runs) and refuses the rest.
TEST_F(HandOffTest, CloseReleasesAWaitingCallAndRefusesTheRest) {
    HandOff handOff;
    bool ran = false;
    std::atomic<int> answers{0};  // 1 true, 2 false
    std::thread caller([&] {
        answers = handOff.Call([&ran] { ran = true; }) ? 1 : 2;
        handOff.Post([&ran] { ran = true; });
        answers = answers + (handOff.Call([&ran] { ran = true; }) ? 10 : 20);
    });
    handOff.WaitForWork();  // the call waits
    handOff.Close();
    caller.join();
    EXPECT_EQ(answers.load(), 22);
    EXPECT_FALSE(handOff.RunPending());
    EXPECT_FALSE(ran);
}

}  // namespace
