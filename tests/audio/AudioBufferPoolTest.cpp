/*
 * Checks how AudioBufferPool recycles buffers. Once the last shared_ptr to a buffer is dropped,
 * the buffer goes back to the pool as idle, counted in idleBytes(). acquire() reuses an idle
 * buffer only when the shape matches, and the reused buffer comes back empty. The tests also cover
 * the byte limit, which idle buffers are kept, buffers that outlive their pool, and many threads
 * acquiring and releasing at once.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/audio/AudioBufferPool.h"

namespace korvane {
namespace {

// One stereo 1000-frame float buffer is 2 * 1000 * 4 = 8000 bytes, and each pool limit below is a
// whole number of these blocks.
constexpr std::size_t kBlockBytes = 2 * 1000 * sizeof(float);

TEST(AudioBufferPool, HandsBackAReturnedBufferOfTheSameShapeOnly) {
    AudioBufferPool pool(3 * kBlockBytes);
    AudioBuffer* first = nullptr;
    {
        auto buffer = pool.acquire(2, 1000, 44100.0);
        first = buffer.get();
        buffer->setFrameLength(700);
    }
    // Dropping the only reference at the end of the scope made the buffer idle, so exactly one
    // block is held.
    EXPECT_EQ(pool.idleBytes(), kBlockBytes);
    auto other = pool.acquire(2, 999, 44100.0);  // a different shape is never substituted
    EXPECT_NE(other.get(), first);
    EXPECT_EQ(other->capacity(), 999);
    auto again = pool.acquire(2, 1000, 44100.0);
    EXPECT_EQ(again.get(), first);
    // The length of 700 set before the buffer was returned comes back as 0, so a reused buffer
    // starts with no audio.
    EXPECT_EQ(again->frameLength(), 0);
    // The 999-frame buffer was newly made rather than taken from the idle store, so the one idle
    // block was the one reused here.
    EXPECT_EQ(pool.idleBytes(), 0u);
}

TEST(AudioBufferPool, KeepsTheNewestWithinItsLimitAndLetsBuffersOutliveIt) {
    std::shared_ptr<AudioBuffer> survivor;
    {
        AudioBufferPool pool(2 * kBlockBytes);
        std::vector<std::shared_ptr<AudioBuffer>> held;
        for (int i = 0; i < 3; ++i) held.push_back(pool.acquire(2, 1000, 44100.0));
        AudioBuffer* newest = held.back().get();
        held.clear();  // returned oldest first
        // Three blocks came back under a two-block limit, so 16000 bytes are idle and one buffer
        // was dropped.
        EXPECT_EQ(pool.idleBytes(), 2 * kBlockBytes);
        // 2 * 100000 floats is 800000 bytes, far above the 16000-byte limit.
        auto big = pool.acquire(2, 100000, 44100.0);
        big.reset();  // larger than the whole limit: freed, not kept
        EXPECT_EQ(pool.idleBytes(), 2 * kBlockBytes);
        survivor = pool.acquire(2, 1000, 44100.0);
        EXPECT_EQ(survivor.get(), newest);  // the oldest returned one made room
    }
    survivor->setFrameLength(10);  // the pool is gone; the buffer is still fine
    survivor.reset();
}

TEST(AudioBufferPoolThreads, BuffersComeAndGoAcrossThreads) {
    AudioBufferPool pool(8 * kBlockBytes);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&pool, t] {
            std::vector<std::shared_ptr<AudioBuffer>> held;
            for (int i = 0; i < 200; ++i) {
                // Lengths cycle through 1000, 1001 and 1002, so three shapes are returned and
                // requested at the same time.
                auto buffer = pool.acquire(2, 1000 + (i % 3), 44100.0);
                buffer->channel(1)[0] = static_cast<float>(t);
                held.push_back(std::move(buffer));
                // Each thread holds at most three buffers, so releases keep happening while other
                // threads acquire.
                if (held.size() > 3) held.erase(held.begin());
            }
        });
    }
    for (auto& thread : threads) thread.join();
    // Only the limit is checked here, because which buffers get reused depends on thread timing.
    EXPECT_LE(pool.idleBytes(), 8 * kBlockBytes);
}

}  // namespace
}  // namespace korvane
