#include <gtest/gtest.h>

#include "engine/BlockFades.h"

namespace korvane {
namespace {

// The gain each frame of an L-frame buffer must end up with, worked out independently.
double expectedGain(std::int64_t k, std::int64_t length) {
    double gain = 1.0;
    if (k <= 256) gain *= static_cast<double>(k) / 256.0;
    if (k >= length - 256) gain *= static_cast<double>(length - k) / 256.0;
    return gain;
}

TEST(BlockFades, ScaleEveryChannelAsDocumentedAtAnyLength) {
    for (const std::int64_t length : {0, 1, 2, 100, 256, 257, 512, 513, 1000}) {
        SCOPED_TRACE(length);
        AudioBuffer buffer(2, length + 8);
        buffer.setFrameLength(length);
        for (int c = 0; c < 2; ++c) {
            for (std::int64_t i = 0; i < buffer.capacity(); ++i) buffer.channel(c)[i] = 0.75f;
        }
        applyBlockFades(buffer);
        for (int c = 0; c < 2; ++c) {
            for (std::int64_t k = 0; k < length; ++k) {
                ASSERT_EQ(buffer.channel(c)[k], static_cast<float>(0.75 * expectedGain(k, length)))
                    << "frame " << k;
            }
            // Frames beyond the length are not the buffer's audio and stay as they were.
            for (std::int64_t k = length; k < buffer.capacity(); ++k) {
                ASSERT_EQ(buffer.channel(c)[k], 0.75f);
            }
        }
    }
}

TEST(BlockFades, FirstFrameSilentFrame256KeptLastFrameAt1Over256) {
    AudioBuffer buffer(1, 1000);
    buffer.setFrameLength(1000);
    for (std::int64_t i = 0; i < 1000; ++i) buffer.channel(0)[i] = 0.5f + 0.0001f * i;
    const float at256 = buffer.channel(0)[256];
    const float at744 = buffer.channel(0)[744];
    const float last = buffer.channel(0)[999];
    applyBlockFades(buffer);
    EXPECT_EQ(buffer.channel(0)[0], 0.0f);
    EXPECT_EQ(buffer.channel(0)[256], at256);
    EXPECT_EQ(buffer.channel(0)[999], static_cast<float>(last / 256.0));
    EXPECT_EQ(buffer.channel(0)[744], at744);  // the first faded-out frame keeps its value
}

}  // namespace
}  // namespace korvane
