// The render path never touches the heap: no allocation, and no buffer freed on the audio thread,
// from the players through the stretcher to the rate converter a device at another rate needs.
#include <gtest/gtest.h>
#include <rubberband/RubberBandStretcher.h>
#include <samplerate.h>

#include <cmath>
#include <optional>
#include <ostream>

#include "AllocationGuard.h"
#include "GraphTestRig.h"
#include "platform/audio/graph/RateConverter.h"

namespace korvane::test {
namespace {

// The guard must see what the C libraries allocate, or a clean run proves nothing about them.
TEST(AllocationGuardTest, SeesTheAudioLibrariesAllocateAndFree) {
    // When a sanitizer replaces malloc, the guard cannot count it; the test skips rather than
    // passing without seeing anything.
    if (!AllocationGuard::seesMallocFamily()) {
        GTEST_SKIP() << "the sanitizer's runtime owns malloc in this build";
    }
    AllocationGuard guard;
    int error = 0;
    // Two channels; creating a converter must register at least one allocation.
    SRC_STATE* converter = src_new(SRC_SINC_FASTEST, 2, &error);
    ASSERT_NE(converter, nullptr);
    src_delete(converter);
    EXPECT_GT(guard.allocations(), 0);
    EXPECT_GT(guard.frees(), 0);
    const std::int64_t before = guard.allocations();
    { RubberBand::RubberBandStretcher stretcher(44100, 2); }
    EXPECT_GT(guard.allocations(), before);
}

struct SafetyCase {
    int block;
    double deviceRate;  // 44 100: the graph renders straight to the device
};

void PrintTo(const SafetyCase& c, std::ostream* os) {
    *os << "block " << c.block << " at " << c.deviceRate;
}

class RealTimeSafetyTest : public testing::TestWithParam<SafetyCase> {
  protected:
    void SetUp() override {
        // Other device rates route rendering through a RateConverter wrapped around the graph;
        // 44100 uses the graph directly.
        if (GetParam().deviceRate != 44100.0) {
            m_converter.emplace(rig.graph, GetParam().deviceRate);
            ASSERT_TRUE(m_converter->isValid());
        }
    }

    // Renders as the audio thread does (no delivery in between) with the guard armed.
    void renderGuarded(std::int64_t frames, const char* step) {
        const int block = GetParam().block;
        AudioRenderer& renderer =
            m_converter ? static_cast<AudioRenderer&>(*m_converter) : rig.graph;
        for (std::int64_t done = 0; done < frames;) {
            const auto count = static_cast<int>(std::min<std::int64_t>(block, frames - done));
            // Both channel buffers are sized to the block before any guarded call, so render
            // writes only into memory that already exists.
            float* channels[2] = {m_left.data(), m_right.data()};
            // Armed for one render call only; the work between calls is not counted.
            AllocationGuard guard;
            renderer.render(channels, count);
            ASSERT_EQ(guard.allocations(), 0) << step;
            ASSERT_EQ(guard.frees(), 0) << step;
            done += count;
        }
    }

    OfflineRig rig{8, 512};
    std::optional<RateConverter> m_converter;
    // Each vector holds one block, the most a single render call asks for.
    std::vector<float> m_left = std::vector<float>(static_cast<std::size_t>(GetParam().block));
    std::vector<float> m_right = std::vector<float>(static_cast<std::size_t>(GetParam().block));
};

TEST_P(RealTimeSafetyTest, RenderingNeitherAllocatesNorFrees) {
    int tapped = 0;
    rig.graph.timePitch().installTap([&tapped](const AudioBuffer&, AudioTime) { ++tapped; });
    std::weak_ptr<const AudioBuffer> discarded;
    for (int i = 0; i < rig.graph.playerCount(); ++i) {
        PlayerNode& player = rig.graph.player(i);
        BufferPtr first = makeSine(200.0 + 50 * i, 3000);
        // The weak_ptr watches whether player 0's first buffer is released, without keeping it
        // alive.
        if (i == 0) discarded = first;
        player.scheduleBuffer(std::move(first), 0, true, [](BufferOutcome) {});
        player.appendBuffer(makeNoise(1, 20000, static_cast<unsigned>(i)), [](BufferOutcome) {});
        player.setVolume(0.5f);
        // Every buffer is made before any guarded render, and all players share one start time
        // 1000 frames ahead.
        player.play(rig.graph.player(0).lastRenderTime().sampleTime + 1000);
    }
    renderGuarded(2000, "players starting");

    rig.graph.timePitch().setRate(1.25f);
    renderGuarded(6000, "stretching");

    // Interrupting drops player 0's queue while the earlier buffer is still referenced.
    rig.graph.player(0).scheduleBuffer(makeSine(300.0, 4000), 0, true, [](BufferOutcome) {});
    rig.graph.player(1).pause();
    rig.graph.player(2).stop();
    rig.graph.player(3).reset();
    rig.graph.mainMixer().setOutputVolume(0.7f);
    rig.graph.timePitch().setRate(0.6f);
    renderGuarded(5000, "interrupt, pause, stop and a new rate");
    // Whether consumed or discarded, a finished buffer must still be held after the audio thread
    // has moved on.
    EXPECT_FALSE(discarded.expired()) << "the audio thread released a buffer";

    // Delivery and the control loop are where finished buffers are released.
    rig.graph.deliverPending();
    rig.loop.runUntilIdle();
    EXPECT_TRUE(discarded.expired()) << "a finished buffer was kept";

    rig.graph.player(1).play();
    rig.graph.timePitch().setRate(1.0f);
    // Returning to the bypass and restarting the stretcher must both stay free of allocations.
    renderGuarded(3000, "fading back to the bypass");
    rig.graph.timePitch().setRate(1.8f);
    renderGuarded(3000, "stretching again from scratch");

    rig.graph.deliverPending();
    // Taps are counted only after delivery, which happens off the render path.
    EXPECT_GT(tapped, 0);
}

INSTANTIATE_TEST_SUITE_P(Blocks, RealTimeSafetyTest,
                         testing::Values(SafetyCase{1, 44100.0}, SafetyCase{64, 44100.0},
                                         SafetyCase{512, 44100.0}, SafetyCase{3000, 44100.0},
                                         SafetyCase{333, 48000.0}, SafetyCase{256, 96000.0}),
                         [](const auto& info) {
                             return "block" + std::to_string(info.param.block) + "at" +
                                    std::to_string(std::lround(info.param.deviceRate));
                         });

}  // namespace
}  // namespace korvane::test
