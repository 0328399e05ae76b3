// The lock-free queue between a control thread and the audio thread.
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

#include "platform/audio/graph/SpscQueue.h"

namespace korvane {
namespace {

TEST(SpscQueueTest, HoldsItsCapacityAndKeepsOrder) {
    // The capacity is rounded up to a power of two: 5 becomes 8. A push to a full queue fails and
    // leaves the queue as it was.
    SpscQueue<int> queue(5);  // rounded up to 8
    ASSERT_EQ(queue.capacity(), 8u);
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(queue.push(i));
    EXPECT_FALSE(queue.push(99));
    int item = -1;
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(queue.pop(item));
        EXPECT_EQ(item, i);
    }
    EXPECT_FALSE(queue.pop(item));
    EXPECT_TRUE(queue.empty());
}

// The producer spins while the queue is full and the consumer spins while it is empty. The check
// field detects an item whose two halves came from different pushes.
TEST(SpscQueueTest, PassesEveryItemBetweenTwoThreadsInOrder) {
    struct Item {
        std::int64_t sequence;
        std::int64_t check;
    };
    constexpr std::int64_t kCount = 200000;
    SpscQueue<Item> queue(64);
    std::thread producer([&queue] {
        for (std::int64_t i = 0; i < kCount;) {
            // i advances only on a successful push, so every item is retried until it fits.
            if (queue.push(Item{i, i * 7 + 1})) ++i;
        }
    });
    std::int64_t expected = 0;
    Item item{};
    while (expected < kCount) {
        if (!queue.pop(item)) continue;
        ASSERT_EQ(item.sequence, expected);
        ASSERT_EQ(item.check, expected * 7 + 1);
        ++expected;
    }
    producer.join();
}

}  // namespace
}  // namespace korvane
