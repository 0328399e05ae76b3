// The capture tap on the time-pitch output: whole 512-frame buffers, exactly what was output.
#include <gtest/gtest.h>

#include "GraphTestRig.h"

namespace korvane::test {
namespace {

// One delivery from the tap: the sample time of its first frame and copies of both channels. The
// copies let later comparisons avoid the buffer passed to the callback.
struct Captured {
    std::int64_t time;
    std::vector<float> left;
    std::vector<float> right;
};

class CaptureTapTest : public testing::TestWithParam<int> {
  protected:
    // ASSERT_EQ inside the lambda returns only from the lambda. A wrong-sized delivery is then
    // reported and left out of `captured`.
    void install() {
        rig.graph.timePitch().installTap([this](const AudioBuffer& buffer, AudioTime time) {
            ASSERT_EQ(buffer.frameLength(), CaptureTap::kFrames);
            ASSERT_EQ(buffer.channelCount(), 2);
            captured.push_back({time.sampleTime, samples(buffer, 0, 0, buffer.frameLength()),
                                samples(buffer, 1, 0, buffer.frameLength())});
        });
    }

    // Two players, with chunk size from the parameter. Buffer boundaries are checked with chunks
    // smaller than, equal to and larger than a tap buffer.
    OfflineRig rig{2, GetParam()};
    std::vector<Captured> captured;
};

TEST_P(CaptureTapTest, DeliversWholeBuffersOfExactlyWhatWasOutput) {
    rig.graph.player(0).appendBuffer(makeRamp(2, 5000, 1));
    rig.graph.player(0).play();
    install();
    // Room for all three renders: 2700 + 1000 + 600 = 4300 frames.
    AudioBuffer out(2, 4300);
    rig.renderInto(out, 2700);

    ASSERT_EQ(captured.size(), 5u);  // the 188 frames left over wait for the next buffer
    for (std::size_t k = 0; k < captured.size(); ++k) {
        // The tap was installed before the first render at frame 0, so buffer k starts at k ×
        // kFrames.
        const auto from = static_cast<std::int64_t>(k) * CaptureTap::kFrames;
        EXPECT_EQ(captured[k].time, from);
        EXPECT_EQ(captured[k].left, samples(out, 0, from, CaptureTap::kFrames)) << "buffer " << k;
        EXPECT_EQ(captured[k].right, samples(out, 1, from, CaptureTap::kFrames)) << "buffer " << k;
    }

    rig.graph.timePitch().removeTap();
    // Frames 2700 to 3700 render with no tap. The partly filled buffer is dropped, not delivered.
    rig.renderInto(out, 1000);
    EXPECT_EQ(captured.size(), 5u) << "delivered after removal";

    // A new tap starts a fresh buffer at the first frame rendered after it was installed.
    install();
    // Installed at frame 3700, the new tap's first buffer starts there. 600 frames hold one whole
    // buffer.
    rig.renderInto(out, 600);
    ASSERT_EQ(captured.size(), 6u);
    EXPECT_EQ(captured.back().time, 3700);
    EXPECT_EQ(captured.back().left, samples(out, 0, 3700, CaptureTap::kFrames));
}

TEST_P(CaptureTapTest, RemovingTheTapFromInsideItsBlockStopsIt) {
    rig.graph.player(0).appendBuffer(makeRamp(2, 5000, 2));
    rig.graph.player(0).play();
    int calls = 0;
    rig.graph.timePitch().installTap([&](const AudioBuffer&, AudioTime) {
        ++calls;
        rig.graph.timePitch().removeTap();
    });
    // 4000 frames would hold several whole buffers, so a single call shows that removal inside the
    // callback took effect.
    rig.render(4000);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(rig.graph.timePitch().tap().isInstalled());
}

// Chunks of 1 frame, 300 frames (which does not divide 512), exactly 512 frames, and 8192 frames
// (larger than any render here).
INSTANTIATE_TEST_SUITE_P(Chunks, CaptureTapTest, testing::Values(1, 300, 512, 8192));

}  // namespace
}  // namespace korvane::test
