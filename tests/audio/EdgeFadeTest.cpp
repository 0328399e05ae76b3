/*
 * Checks the edge fade helpers against gains worked out independently. edgeFadedSample scales a
 * sample by a linear fade-in over the first 256 frames and a fade-out over the last 256.
 * onFadedEdge reports exactly the frames that scaling changes. AudioBuffer::fadedView returns a
 * window onto a shared source with no copy, trimmed to the source's audio and carrying its fade
 * lengths.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/audio/AudioBuffer.h"
#include "platform/audio/EdgeFade.h"

namespace korvane {
namespace {

// The gain each frame of an L-frame stretch must end up with, worked out independently.
double expectedGain(std::int64_t k, std::int64_t length, bool in, bool out) {
    double gain = 1.0;
    // A fade-in gain runs from 0 at frame 0 to 1 at frame 256, so frame 128 gets 0.5.
    if (in && k <= 256) gain *= static_cast<double>(k) / 256.0;
    // With length 1000 the last frame, 999, gets 1/256. When a stretch is shorter than both fades,
    // the two gains multiply, so length 100 at frame 50 gives (50/256) * (50/256).
    if (out && k >= length - 256) gain *= static_cast<double>(length - k) / 256.0;
    return gain;
}

TEST(EdgeFade, ScalesEveryFrameAsDocumentedAtAnyLengthAtEitherOrBothEnds) {
    for (const auto& [in, out] : {std::pair{true, true}, {true, false}, {false, true}}) {
        // A fade length of 0 turns off that end.
        const EdgeFades fades{in ? 256 : 0, out ? 256 : 0};
        for (const std::int64_t length : {1, 2, 100, 256, 257, 512, 513, 1000}) {
            SCOPED_TRACE(::testing::Message() << length << " in " << in << " out " << out);
            for (std::int64_t k = 0; k < length; ++k) {
                const double gain = expectedGain(k, length, in, out);
                ASSERT_EQ(edgeFadedSample(0.75f, k, length, fades), static_cast<float>(0.75 * gain))
                    << "frame " << k;
                // Exactly the frames left unchanged are off the edges.
                ASSERT_EQ(onFadedEdge(k, length, fades), gain != 1.0) << "frame " << k;
                // A plain 256 must act like fades of 256 at both ends.
                if (in && out) {
                    ASSERT_EQ(edgeFadedSample(0.75f, k, length, 256),
                              static_cast<float>(0.75 * gain));
                }
            }
        }
    }
}

TEST(EdgeFade, FirstFrameSilentFrame256KeptLastFrameAt1Over256) {
    const auto sample = [](std::int64_t k) { return 0.5f + 0.0001f * static_cast<float>(k); };
    EXPECT_EQ(edgeFadedSample(sample(0), 0, 1000, 256), 0.0f);
    EXPECT_EQ(edgeFadedSample(sample(256), 256, 1000, 256), sample(256));
    EXPECT_EQ(edgeFadedSample(sample(744), 744, 1000, 256), sample(744));
    EXPECT_EQ(edgeFadedSample(sample(999), 999, 1000, 256),
              static_cast<float>(sample(999) / 256.0));
    EXPECT_EQ(edgeFadedSample(sample(999), 999, 1000, 0), sample(999));  // no fade asked
}

TEST(EdgeFade, AViewReadsItsSourceInPlaceWithinItsBounds) {
    auto source = std::make_shared<AudioBuffer>(2, 1000);
    source->setFrameLength(900);
    for (std::int64_t i = 0; i < 900; ++i) {
        source->channel(0)[i] = static_cast<float>(i);
        source->channel(1)[i] = -static_cast<float>(i);
    }
    // The view takes 500 frames starting at frame 100. Its channel pointers equal the source's
    // plus 100, and byteSize() of 0 shows it owns no samples.
    const auto view = AudioBuffer::fadedView(source, 100, 500, 256);
    EXPECT_EQ(view->channel(0), source->channel(0) + 100);
    EXPECT_EQ(view->channel(1), source->channel(1) + 100);
    EXPECT_EQ(view->frameLength(), 500);
    EXPECT_EQ(view->channelCount(), 2);
    EXPECT_EQ(view->edgeFades(), (EdgeFades{256, 256}));
    EXPECT_EQ(AudioBuffer::fadedView(source, 100, 500, EdgeFades{0, 256})->edgeFades(),
              (EdgeFades{0, 256}));
    EXPECT_EQ(view->byteSize(), 0u);

    // Past the source's audio: cut at its end, or empty.
    EXPECT_EQ(AudioBuffer::fadedView(source, 800, 500, 256)->frameLength(), 100);
    EXPECT_EQ(AudioBuffer::fadedView(source, 950, 10, 256)->frameLength(), 0);
    // A negative start is moved to frame 0.
    EXPECT_EQ(AudioBuffer::fadedView(source, -5, 10, 256)->channel(0), source->channel(0));
}

}  // namespace
}  // namespace korvane
