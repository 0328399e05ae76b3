// Buffers placed on the grid (late ones entered at their offset), groups queued on several
// players in one command, and levels that change at a buffer's first frame with a short ramp.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "GraphTestRig.h"

namespace korvane::test {
namespace {

// A stereo buffer with every sample equal to `value`, so the output equals the sum of value ×
// level over the playing players.
std::shared_ptr<AudioBuffer> constant(std::int64_t frames, float value) {
    auto buffer = std::make_shared<AudioBuffer>(2, frames, 44100.0);
    buffer->setFrameLength(frames);
    for (int c = 0; c < 2; ++c) std::fill_n(buffer->channel(c), frames, value);
    return buffer;
}

// Queues no interrupt and no completion. A `level` of nullopt leaves the player's level as it is.
ScheduledBuffer part(int player, BufferPtr buffer, std::int64_t time,
                     std::optional<float> level = std::nullopt) {
    return ScheduledBuffer{.player = player,
                           .buffer = std::move(buffer),
                           .playerSampleTime = time,
                           .interrupt = false,
                           .level = level,
                           .completion = {}};
}

struct LateCase {
    std::string name;
    std::int64_t renderedBefore;  // frames played before the buffer arrives
    std::int64_t start;           // its place on the grid
};

// Lets gtest print the case by its name.
void PrintTo(const LateCase& c, std::ostream* os) { *os << c.name; }

class PlayerLateTest : public testing::TestWithParam<LateCase> {};

TEST_P(PlayerLateTest, ALateBufferIsEnteredAtItsOffsetAndCountedAsStarved) {
    const LateCase& c = GetParam();
    // Chunks of 64 frames. Each renderedBefore (64, 1024, 1600, 5120) is a multiple of 64, so
    // arrivals fall on chunk boundaries.
    OfflineRig rig{2, 64};
    const BufferPtr ramp = makeRamp(2, 4000, 3);
    rig.graph.player(0).play();
    AudioBuffer out(2, 8000, 44100.0);
    rig.renderInto(out, c.renderedBefore);
    ASSERT_TRUE(rig.graph.scheduleTogether({part(0, ramp, c.start)}));
    rig.renderInto(out, 8000 - c.renderedBefore);
    // Frames of the buffer already past on arrival. Late gives 1600 − 1000 = 600. AfterItsEnd
    // gives 4120, clamped to the buffer's 4000. Early gives a negative value, clamped to 0.
    const std::int64_t late = std::clamp<std::int64_t>(c.renderedBefore - c.start, 0, 4000);
    // Frame i − start of the buffer must appear at output frame i, so a late buffer skips its
    // early frames instead of shifting. For AfterItsEnd this loop checks nothing.
    for (std::int64_t i = std::max(c.start, c.renderedBefore); i < c.start + 4000; ++i) {
        ASSERT_EQ(out.channel(0)[i], ramp->channel(0)[i - c.start]) << "frame " << i;
    }
    // Between arrival and the buffer's start, the output must stay silent.
    for (std::int64_t i = c.renderedBefore; i < c.start; ++i) ASSERT_EQ(out.channel(0)[i], 0.0f);
    EXPECT_EQ(rig.graph.player(0).starvedFrames(), late);
}

INSTANTIATE_TEST_SUITE_P(Arrivals, PlayerLateTest,
                         testing::Values(LateCase{"Early", 64, 1000},
                                         LateCase{"OnTime", 1024, 1024},
                                         LateCase{"Late", 1600, 1000},
                                         LateCase{"AfterItsEnd", 5120, 1000}),
                         [](const auto& info) { return info.param.name; });

TEST(PlayerGroupTest, AGroupStartsTogetherOrNotAtAll) {
    // Four players, 100-frame chunks and room for two queued buffers per player.
    OfflineRig rig{4, 100, 2};
    for (int p = 0; p < 4; ++p) rig.graph.player(p).play();
    // After 300 frames are rendered, grid time 350 falls 50 frames into the next render.
    rig.render(300);
    std::vector<ScheduledBuffer> parts;
    // Levels 0.125, 0.25 and 0.375 sum to 0.75. The group starts at 350 (output index 50) and its
    // 500 frames end at index 549.
    for (int p = 0; p < 3; ++p) parts.push_back(part(p, constant(500, 0.125f * (p + 1)), 350));
    ASSERT_TRUE(rig.graph.scheduleTogether(std::move(parts)));
    const AudioBuffer out = rig.render(1000);
    EXPECT_EQ(out.channel(0)[49], 0.0f);
    EXPECT_FLOAT_EQ(out.channel(0)[50], 0.75f);
    EXPECT_FLOAT_EQ(out.channel(0)[549], 0.75f);
    EXPECT_EQ(out.channel(0)[550], 0.0f);

    // Player 3 has room for two buffers: a group asking for three places there queues nothing.
    std::vector<ScheduledBuffer> tooMany;
    for (int i = 0; i < 3; ++i) tooMany.push_back(part(3, constant(10, 1.0f), 2000 + 10 * i));
    tooMany.push_back(part(0, constant(10, 1.0f), 2000));
    // Three buffers on player 3 exceed its room for two. The whole group fails, including the
    // buffer for player 0.
    EXPECT_FALSE(rig.graph.scheduleTogether(std::move(tooMany)));
    const AudioBuffer after = rig.render(1000);
    // These 1000 frames cover grid time 2000, where the rejected group would have played, and stay
    // silent.
    for (std::int64_t i = 0; i < 1000; ++i) ASSERT_EQ(after.channel(0)[i], 0.0f);
    // One buffer still fits on player 3, so the rejected group left nothing queued there.
    EXPECT_TRUE(rig.graph.scheduleTogether({part(3, constant(10, 1.0f), 0)}));
}

struct RampCase {
    std::string name;
    bool queuedWithBuffer;  // else set at once while playing
    float from;
    float to;
};

void PrintTo(const RampCase& c, std::ostream* os) { *os << c.name; }

class PlayerRampTest : public testing::TestWithParam<RampCase> {};

TEST_P(PlayerRampTest, ALevelChangeRampsLinearlyFromItsFirstFrame) {
    const RampCase& c = GetParam();
    // Both the first buffer's length and the second buffer's start, so the change falls exactly
    // where one buffer hands over to the next.
    constexpr std::int64_t kChange = 1000;
    OfflineRig rig{1, 250};
    PlayerNode& player = rig.graph.player(0);
    player.setVolume(c.from);
    ASSERT_TRUE(rig.graph.scheduleTogether({part(0, constant(kChange, 1.0f), 0)}));
    // A queued level travels with the second buffer. Otherwise setVolume is called once exactly
    // 1000 frames have rendered; 250-frame chunks divide 1000, so the call lands on the same
    // frame.
    const std::optional<float> level = c.queuedWithBuffer ? std::optional(c.to) : std::nullopt;
    ASSERT_TRUE(rig.graph.scheduleTogether({part(0, constant(kChange, 1.0f), kChange, level)}));
    player.play();
    AudioBuffer out(2, 3000, 44100.0);
    rig.renderInto(out, kChange);
    if (!c.queuedWithBuffer) player.setVolume(c.to);
    rig.renderInto(out, 2000 - kChange);
    for (std::int64_t i = 0; i < kChange; ++i) ASSERT_FLOAT_EQ(out.channel(0)[i], c.from) << i;
    // Ramp frame i holds from + step × (i + 1), so the last ramp frame reaches `to`. For
    // QueuedMute, step = −0.5 / kRampFrames.
    const float step = (c.to - c.from) / PlayerNode::kRampFrames;
    for (int i = 0; i < PlayerNode::kRampFrames; ++i) {
        ASSERT_NEAR(out.channel(0)[kChange + i], c.from + step * static_cast<float>(i + 1), 1e-5f)
            << "ramp frame " << i;
    }
    for (std::int64_t i = kChange + PlayerNode::kRampFrames; i < 2000; ++i) {
        ASSERT_FLOAT_EQ(out.channel(0)[i], c.to) << i;
    }
    // When the ramp is done, volume() reports the target level.
    EXPECT_FLOAT_EQ(player.volume(), c.to);
}

INSTANTIATE_TEST_SUITE_P(Changes, PlayerRampTest,
                         testing::Values(RampCase{"QueuedMute", true, 0.5f, 0.0f},
                                         RampCase{"QueuedRise", true, 0.25f, 1.0f},
                                         RampCase{"FaderDown", false, 1.0f, 0.5f},
                                         RampCase{"MuteAtOnce", false, 0.5f, 0.0f}),
                         [](const auto& info) { return info.param.name; });

TEST(PlayerRampTest, AfterSilenceAQueuedLevelAppliesFromTheFirstFrame) {
    OfflineRig rig{1, 128};
    PlayerNode& player = rig.graph.player(0);
    player.setVolume(0.5f);
    // The player is silent before frame 300, so the queued level 1.0 applies at once rather than
    // ramping up from 0.5.
    ASSERT_TRUE(rig.graph.scheduleTogether({part(0, constant(500, 1.0f), 300, 1.0f)}));
    player.play();
    const AudioBuffer out = rig.render(1000);
    EXPECT_EQ(out.channel(0)[299], 0.0f);
    EXPECT_FLOAT_EQ(out.channel(0)[300], 1.0f);
}

TEST(PlayerRampTest, ChannelGainMultipliesTheLevelAndSurvivesQueuedLevels) {
    OfflineRig rig{1, 128};
    PlayerNode& player = rig.graph.player(0);
    // A gain of zero mutes the output and makes volume() return 0. Setting it back to 1 shows the
    // queued 0.75, so the queued level was kept under the gain.
    player.setChannelGain(0.0f);
    ASSERT_TRUE(rig.graph.scheduleTogether({part(0, constant(500, 1.0f), 0, 0.75f)}));
    player.play();
    const AudioBuffer muted = rig.render(500);
    for (std::int64_t i = 0; i < 500; ++i) ASSERT_EQ(muted.channel(0)[i], 0.0f);
    EXPECT_EQ(player.volume(), 0.0f);
    player.setChannelGain(1.0f);
    EXPECT_FLOAT_EQ(player.volume(), 0.75f);
}

}  // namespace
}  // namespace korvane::test
