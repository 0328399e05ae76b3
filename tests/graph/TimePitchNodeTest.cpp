// Speed changes through the time-pitch node: exact bypass at 1.0, pitch kept when stretching.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "GraphTestRig.h"

namespace korvane::test {
namespace {

// Where `out[from, from + length)` appears, bit for bit, in `input`; -1 when nowhere.
std::int64_t findExactCopy(const AudioBuffer& input, const AudioBuffer& out, std::int64_t from,
                           std::int64_t length) {
    for (std::int64_t j = 0; j + length <= input.frameLength(); ++j) {
        if (input.channel(0)[j] != out.channel(0)[from]) continue;
        bool same = true;
        for (int c = 0; c < 2 && same; ++c) {
            same = std::memcmp(input.channel(c) + j, out.channel(c) + from,
                               static_cast<std::size_t>(length) * sizeof(float)) == 0;
        }
        if (same) return j;
    }
    return -1;
}

TEST(TimePitchNodeTest, RateOneIsABitExactBypass) {
    OfflineRig rig{1, 512};
    const BufferPtr noise = makeNoise(2, 30000, 11);
    rig.graph.player(0).appendBuffer(noise);
    rig.graph.player(0).play();
    const AudioBuffer out = rig.render(30000);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(std::memcmp(out.channel(c), noise->channel(c), 30000 * sizeof(float)), 0)
            << "channel " << c;
    }
}

TEST(TimePitchNodeTest, ReturningToRateOneEndsInAnExactBypassAgain) {
    OfflineRig rig{1, 512};
    const BufferPtr noise = makeNoise(2, 200000, 12);
    rig.graph.player(0).appendBuffer(noise);
    rig.graph.player(0).play();
    AudioBuffer out(2, 40000);
    rig.renderInto(out, 5000);
    rig.graph.timePitch().setRate(1.5f);
    rig.renderInto(out, 20000);
    rig.graph.timePitch().setRate(1.0f);
    rig.renderInto(out, 15000);

    // Once the stretcher has played out what it held, the output is the input again, sample
    // for sample, carrying on where the content had got to: 5000 frames, then 20000 frames at
    // 1.5 times the speed (30000 of content), then one for one. Dropping what the stretcher
    // held would put it some 2700 frames further on.
    const std::int64_t checkFrom = 25000 + 4096;
    const std::int64_t at = findExactCopy(*noise, out, checkFrom, 40000 - checkFrom);
    ASSERT_GE(at, 0) << "no exact copy of the input after returning to rate 1";
    EXPECT_NEAR(static_cast<double>(at), static_cast<double>(checkFrom + 10000), 1024.0);
}

class TimePitchStretchTest : public testing::TestWithParam<float> {};

TEST_P(TimePitchStretchTest, StretchedLengthFollowsTheRateAndPitchStays) {
    const float rate = GetParam();
    constexpr std::int64_t kInput = 4 * 44100;
    constexpr double kHz = 440.0;
    OfflineRig rig{1, 512};
    rig.graph.timePitch().setRate(rate);
    bool consumed = false;
    rig.graph.player(0).appendBuffer(makeSine(kHz, kInput),
                                     [&consumed](BufferOutcome) { consumed = true; });
    rig.graph.player(0).play();

    const auto expectedLength = static_cast<std::int64_t>(std::llround(kInput / rate));
    AudioBuffer out(2, expectedLength + 3 * 44100);
    while (!consumed && out.frameLength() + 512 <= out.capacity()) rig.renderInto(out, 512);
    ASSERT_TRUE(consumed);
    rig.renderInto(out, std::min<std::int64_t>(44100, out.capacity() - out.frameLength()));

    // The audible length: up to the last frame that is not (nearly) silent.
    std::int64_t last = out.frameLength() - 1;
    while (last > 0 && std::fabs(out.channel(0)[last]) < 0.01f) --last;
    EXPECT_NEAR(static_cast<double>(last + 1), static_cast<double>(expectedLength),
                0.03 * static_cast<double>(expectedLength));

    const std::int64_t middle = (last + 1) / 2;
    const double hz = dominantFrequency(out.channel(0) + middle - 8192, 16384, 200.0, 1000.0);
    EXPECT_NEAR(hz, kHz, 4.0) << "a resampler would have moved it to " << kHz * rate;
}

INSTANTIATE_TEST_SUITE_P(Rates, TimePitchStretchTest, testing::Values(0.5f, 1.25f, 1.5f, 2.0f),
                         [](const auto& info) {
                             return "Rate" + std::to_string(std::lround(info.param * 100));
                         });

TEST(TimePitchNodeTest, RateChangesWhilePlayingKeepTheSoundGoingAndSetTheSpeed) {
    OfflineRig rig{1, 441};
    rig.graph.player(0).appendBuffer(makeSine(440.0, 10 * 44100));
    rig.graph.player(0).play();
    struct Step {
        float rate;
        std::int64_t frames;
    };
    const Step steps[] = {
        {1.0f, 44100}, {1.5f, 44100}, {0.75f, 44100}, {2.0f, 22050}, {1.0f, 22050}};
    AudioBuffer out(2, 176400);
    double expectedInput = 0.0;
    for (const Step& step : steps) {
        rig.graph.timePitch().setRate(step.rate);
        rig.renderInto(out, step.frames);
        expectedInput += step.rate * static_cast<double>(step.frames);
    }

    int quietRun = 0;
    for (std::int64_t i = 0; i < out.frameLength(); ++i) {
        const float sample = out.channel(0)[i];
        ASSERT_TRUE(std::isfinite(sample) && std::fabs(sample) < 1.0f) << "frame " << i;
        quietRun = std::fabs(sample) < 1e-3f ? quietRun + 1 : 0;
        ASSERT_LT(quietRun, 32) << "a gap in the sound at frame " << i;
    }
    // The players' clock ran at the speed asked for, give or take the stretcher's look-ahead.
    const auto input = static_cast<double>(rig.graph.player(0).lastRenderTime().sampleTime);
    EXPECT_NEAR(input, expectedInput, 0.1 * 44100);
}

// Output frames of the clicks: peaks above `threshold` that are the loudest frame within
// `reach` either side (a stretched click is smeared over a few hundred frames).
std::vector<std::int64_t> clicksIn(const AudioBuffer& out, float threshold, std::int64_t reach) {
    std::vector<std::int64_t> at;
    const float* left = out.channel(0);
    for (std::int64_t i = 0; i < out.frameLength(); ++i) {
        const float level = std::fabs(left[i]);
        if (level < threshold) continue;
        bool loudest = true;
        for (std::int64_t j = std::max<std::int64_t>(i - reach, 0);
             j < std::min(i + reach + 1, out.frameLength()) && loudest; ++j) {
            loudest = std::fabs(left[j]) < level || (std::fabs(left[j]) == level && j >= i);
        }
        if (loudest) at.push_back(i);
    }
    return at;
}

// Dragging the tempo slider across 1.0: the hand-over back to direct playback may be cut short
// by the next change of speed at any moment. Every click of a click track must come out once,
// spaced as the speed of the moment has it.
TEST(TimePitchNodeTest, ASpeedSequenceCrossingOneKeepsEveryClickOnce) {
    constexpr std::int64_t kSpacing = 1000;
    constexpr std::int64_t kInput = 44100 * 12;
    constexpr int kCallback = 512;
    std::vector<std::int64_t> positions;
    for (std::int64_t at = 500; at < kInput; at += kSpacing) positions.push_back(at);
    OfflineRig rig{1, kCallback};
    rig.graph.player(0).appendBuffer(makeImpulses(kInput, positions, 0.9f));
    rig.graph.player(0).play();
    struct Step {
        float rate;
        int callbacks;
    };
    const Step steps[] = {{1.25f, 40}, {1.0f, 2},   {1.25f, 30}, {1.0f, 1},  {0.8f, 30},
                          {1.0f, 3},   {1.25f, 20}, {1.0f, 6},   {0.8f, 25}, {1.0f, 60}};
    std::int64_t total = 0;
    for (const Step& step : steps) total += step.callbacks * kCallback;
    AudioBuffer out(2, total);
    for (const Step& step : steps) {
        rig.graph.timePitch().setRate(step.rate);
        rig.renderInto(out, static_cast<std::int64_t>(step.callbacks) * kCallback);
    }

    // The sequence ends at 1.0, long enough for the direct path to be back: every input frame
    // the players gave up to the output's end has been heard.
    const std::vector<std::int64_t> outClicks = clicksIn(out, 0.08f, 400);
    const auto inputEnd = static_cast<std::int64_t>(rig.graph.outputPlayerTime());
    EXPECT_EQ(static_cast<double>(inputEnd), static_cast<double>(rig.graph.player(0).playerTime()))
        << "the stretcher still holds input";
    const auto expected = std::count_if(positions.begin(), positions.end(),
                                        [&](std::int64_t at) { return at < inputEnd; });
    EXPECT_EQ(static_cast<std::int64_t>(outClicks.size()), expected)
        << "clicks lost or played twice (input reached frame " << inputEnd << ")";
    for (std::size_t i = 1; i < outClicks.size(); ++i) {
        const std::int64_t gap = outClicks[i] - outClicks[i - 1];
        // The stretcher places each click within a few milliseconds.
        EXPECT_GE(gap, kSpacing / 1.25 - 150) << "click " << i << " at " << outClicks[i];
        EXPECT_LE(gap, kSpacing / 0.8 + 150) << "click " << i << " at " << outClicks[i];
    }
}

}  // namespace
}  // namespace korvane::test
