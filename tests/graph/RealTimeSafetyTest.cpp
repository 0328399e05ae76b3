// The render path never touches the heap: no allocation, and no buffer freed on the audio thread.
#include <gtest/gtest.h>

#include "AllocationGuard.h"
#include "GraphTestRig.h"

namespace korvane::test {
namespace {

class RealTimeSafetyTest : public testing::TestWithParam<int> {
  protected:
    // Renders as the audio thread does (no delivery in between) with the guard armed.
    void renderGuarded(std::int64_t frames, const char* step) {
        const int block = GetParam();
        for (std::int64_t done = 0; done < frames;) {
            const auto count = static_cast<int>(std::min<std::int64_t>(block, frames - done));
            float* channels[2] = {m_left.data(), m_right.data()};
            AllocationGuard guard;
            rig.graph.render(channels, count);
            ASSERT_EQ(guard.allocations(), 0) << step;
            ASSERT_EQ(guard.frees(), 0) << step;
            done += count;
        }
    }

    OfflineRig rig{8, 512};
    std::vector<float> m_left = std::vector<float>(static_cast<std::size_t>(GetParam()));
    std::vector<float> m_right = std::vector<float>(static_cast<std::size_t>(GetParam()));
};

TEST_P(RealTimeSafetyTest, RenderingNeitherAllocatesNorFrees) {
    int tapped = 0;
    rig.graph.timePitch().installTap([&tapped](const AudioBuffer&, AudioTime) { ++tapped; });
    std::weak_ptr<const AudioBuffer> discarded;
    for (int i = 0; i < rig.graph.playerCount(); ++i) {
        PlayerNode& player = rig.graph.player(i);
        BufferPtr first = makeSine(200.0 + 50 * i, 3000);
        if (i == 0) discarded = first;
        player.scheduleBuffer(std::move(first), 0, true, [](BufferOutcome) {});
        player.appendBuffer(makeNoise(1, 20000, static_cast<unsigned>(i)), [](BufferOutcome) {});
        player.setVolume(0.5f);
        player.play(rig.graph.player(0).lastRenderTime().sampleTime + 1000);
    }
    renderGuarded(2000, "players starting");

    rig.graph.timePitch().setRate(1.25f);
    renderGuarded(6000, "stretching");

    rig.graph.player(0).scheduleBuffer(makeSine(300.0, 4000), 0, true, [](BufferOutcome) {});
    rig.graph.player(1).pause();
    rig.graph.player(2).stop();
    rig.graph.player(3).reset();
    rig.graph.mainMixer().setOutputVolume(0.7f);
    rig.graph.timePitch().setRate(0.6f);
    renderGuarded(5000, "interrupt, pause, stop and a new rate");
    EXPECT_FALSE(discarded.expired()) << "the audio thread released a buffer";

    rig.graph.deliverPending();
    rig.loop.runUntilIdle();
    EXPECT_TRUE(discarded.expired()) << "a finished buffer was kept";

    rig.graph.player(1).play();
    rig.graph.timePitch().setRate(1.0f);
    renderGuarded(3000, "fading back to the bypass");
    rig.graph.timePitch().setRate(1.8f);
    renderGuarded(3000, "stretching again from scratch");

    rig.graph.deliverPending();
    EXPECT_GT(tapped, 0);
}

INSTANTIATE_TEST_SUITE_P(Blocks, RealTimeSafetyTest, testing::Values(1, 64, 512, 3000));

}  // namespace
}  // namespace korvane::test
