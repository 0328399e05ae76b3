// The audio thread's wake-up for the main loop: posts wake the waiting thread, many posts
// before it looks add up to one wake-up, and ending the thread never waits for a post.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/midi/WakeSignal.h"
#include "platform/midi/WakeThread.h"

namespace korvane {
namespace {

// Counts wake-ups and lets the test wait for the n-th (bounded, only so a fault cannot hang).
struct WakeCounter {
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;

    void woken() {
        {
            std::lock_guard lock(mutex);
            ++count;
        }
        changed.notify_all();
    }
    bool reaches(int n) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return count >= n; });
    }
    int now() {
        std::lock_guard lock(mutex);
        return count;
    }
};

TEST(WakeSignal, AWaitReturnsAtOnceWhenPostedAndPostsAddUp) {
    WakeSignal signal;
    ASSERT_TRUE(signal.valid());
    for (int i = 0; i < 3; ++i) signal.post();
    EXPECT_TRUE(signal.wait());
    // The three were taken by one wait; the next waits for another thread's post.
    std::thread poster([&] { signal.post(); });
    EXPECT_TRUE(signal.wait());
    poster.join();
}

TEST(WakeThread, PostsBeforeItLooksWakeItOnceAndEachLaterPostAgain) {
    WakeSignal signal;
    WakeCounter counter;
    for (int i = 0; i < 5; ++i) signal.post();
    {
        WakeThread thread(signal, [&] { counter.woken(); });
        ASSERT_TRUE(counter.reaches(1));
        for (int n = 2; n <= 4; ++n) {
            signal.post();
            ASSERT_TRUE(counter.reaches(n)) << n;
        }
    }
    // Ending it wakes it to stop, which is no wake-up of its caller's.
    EXPECT_EQ(counter.now(), 4);
}

TEST(WakeThread, EndsWhileAsleep) {
    WakeSignal signal;
    WakeCounter counter;
    {
        WakeThread thread(signal, [&] { counter.woken(); });
    }
    EXPECT_EQ(counter.now(), 0);
}

TEST(WakeThread, PostsFromAnotherThreadAreNeverLost) {
    // However posts and wake-ups interleave, a post made after the last wake-up began is
    // followed by another wake-up: the one that hears the last post sees everything before it.
    WakeSignal signal;
    std::atomic<int> posted{0};
    std::atomic<int> seen{0};
    WakeCounter counter;
    WakeThread thread(signal, [&] {
        seen.store(posted.load(std::memory_order_acquire), std::memory_order_release);
        counter.woken();
    });
    std::thread poster([&] {
        for (int i = 1; i <= 1000; ++i) {
            posted.store(i, std::memory_order_release);
            signal.post();
        }
    });
    poster.join();
    std::unique_lock lock(counter.mutex);
    EXPECT_TRUE(counter.changed.wait_for(lock, std::chrono::seconds(10), [&] {
        return seen.load(std::memory_order_acquire) == 1000;
    }));
}

}  // namespace
}  // namespace korvane
