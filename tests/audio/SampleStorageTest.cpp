/*
 * Checks SampleStorage over a range of sizes and through AudioBuffer. A fresh array must read as
 * zeros even when it may reuse memory that a freed array dirtied. Copies, assignment and moves
 * must keep every sample. Freeing a large buffer leaves a nonzero shelf total, capped by
 * kShelfBytes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <utility>

#include "platform/audio/AudioBuffer.h"
#include "platform/audio/SampleStorage.h"

namespace korvane {
namespace {

// The comparison with 0.0f is exact on purpose, so any leftover sample, however small, fails. An
// empty range (count 0) counts as all zero.
bool allZero(const float* samples, std::size_t count) {
    return std::all_of(samples, samples + count, [](float s) { return s == 0.0f; });
}

class SampleStorageSizes : public ::testing::TestWithParam<std::size_t> {};

// Small arrays come from the heap, large ones are mapped and reused: each is zero when handed
// out, however its memory was used before.
TEST_P(SampleStorageSizes, AreZeroWhenHandedOutAgain) {
    const std::size_t count = GetParam();
    {
        SampleStorage used(count);
        ASSERT_TRUE(allZero(used.data(), used.size()));
        // Every sample is dirtied before the destructor runs, so storage that reused this memory
        // without clearing it would show 0.75 below.
        std::fill(used.data(), used.data() + count, 0.75f);
    }
    SampleStorage again(count);
    ASSERT_EQ(again.size(), count);
    EXPECT_TRUE(allZero(again.data(), again.size()));
}

TEST_P(SampleStorageSizes, CopiesAndMovesKeepTheirSamples) {
    const std::size_t count = GetParam();
    SampleStorage original(count);
    for (std::size_t i = 0; i < count; ++i) original.data()[i] = static_cast<float>(i % 97);
    SampleStorage copy(original);
    SampleStorage assigned;
    assigned = copy;
    SampleStorage moved(std::move(copy));
    EXPECT_EQ(copy.size(), 0u);  // NOLINT(bugprone-use-after-move): moved from is empty
    for (const SampleStorage* s : {&original, &assigned, &moved}) {
        ASSERT_EQ(s->size(), count);
        EXPECT_TRUE(std::equal(s->data(), s->data() + count, original.data()));
    }
}

// The sizes run from a single sample to exactly kMappedBytes worth of floats and beyond, so the
// boundary between allocation routes is exercised.
INSTANTIATE_TEST_SUITE_P(Sizes, SampleStorageSizes,
                         ::testing::Values(std::size_t{1}, std::size_t{1000},
                                           SampleStorage::kMappedBytes / sizeof(float),
                                           std::size_t{2} * 238140));

TEST(SampleStorage, FreedLargeArraysAreKeptWithinTheirBound) {
    {
        AudioBuffer stem(2, 238140);
        stem.channel(1)[238139] = 1.0f;
    }
    // The freed stem's memory is expected to be kept rather than released, yet the kept total
    // stays within the shelf limit.
    EXPECT_GT(SampleStorage::shelvedBytes(), 0u);
    EXPECT_LE(SampleStorage::shelvedBytes(), SampleStorage::kShelfBytes);
    AudioBuffer reused(2, 238140);
    EXPECT_EQ(reused.channel(1)[238139], 0.0f);
}

}  // namespace
}  // namespace korvane
