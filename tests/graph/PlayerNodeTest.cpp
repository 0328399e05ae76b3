// Frame-exact behaviour of players and the mixer, rendered offline in chunks of several sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "GraphTestRig.h"
#include "platform/audio/EdgeFade.h"

namespace korvane::test {
namespace {

using Outcome = BufferOutcome;
using Entries = std::vector<std::pair<int, BufferOutcome>>;

// Expected stereo output, built by appending pieces.
struct Expected {
    std::vector<float> left;
    std::vector<float> right;

    // Copies both channels frame by frame; a mono buffer supplies channel 0 to the right side as
    // well, which is how the appended-buffers test expects a mono buffer to sound.
    void add(const AudioBuffer& buffer) {
        const int second = buffer.channelCount() > 1 ? 1 : 0;
        left.insert(left.end(), buffer.channel(0), buffer.channel(0) + buffer.frameLength());
        right.insert(right.end(), buffer.channel(second),
                     buffer.channel(second) + buffer.frameLength());
    }
    // frames must not be negative: the size_t cast would turn a negative count into a huge one.
    void silence(std::int64_t frames) {
        left.insert(left.end(), static_cast<std::size_t>(frames), 0.0f);
        right.insert(right.end(), static_cast<std::size_t>(frames), 0.0f);
    }
    // Floats are compared exactly, not within a tolerance, and the length is checked first so the
    // loop never reads past the output. An ASSERT failure here returns from this helper only, so
    // the calling test still runs its later checks.
    void expectMatches(const AudioBuffer& out) const {
        ASSERT_EQ(out.frameLength(), static_cast<std::int64_t>(left.size()));
        for (std::size_t i = 0; i < left.size(); ++i) {
            ASSERT_EQ(out.channel(0)[i], left[i]) << "left, frame " << i;
            ASSERT_EQ(out.channel(1)[i], right[i]) << "right, frame " << i;
        }
    }
};

// Every instance renders in chunks of the parameter's size (1, 100, 512 or 4096 frames), so each
// test must give the same frames whatever the chunking.
class PlayerNodeTest : public testing::TestWithParam<int> {
  protected:
    OfflineRig rig{8, GetParam()};
    CompletionLog log;
    // Initialised after rig because members are built in declaration order; putting this line
    // first would bind it to a rig not yet constructed.
    PlayerNode& player = rig.graph.player(0);
};

// a (1000 frames), b (37), an empty buffer (0) and d (523) make 1560 frames in all. Each
// completion callback must fire exactly when the render crosses that buffer's last frame.
TEST_P(PlayerNodeTest, AppendedBuffersPlayAsTheirConcatenationAndCompleteWhenConsumed) {
    const BufferPtr a = makeRamp(2, 1000, 1);
    const BufferPtr b = makeRamp(1, 37, 2);  // mono reaches both sides
    const BufferPtr empty = makeRamp(2, 0, 3);
    const BufferPtr d = makeRamp(2, 523, 4);
    ASSERT_TRUE(player.appendBuffer(a, log.track(0)));
    ASSERT_TRUE(player.appendBuffer(b, log.track(1)));
    // An empty buffer is accepted, and it completes at the moment it is reached, together with the
    // buffer before it.
    ASSERT_TRUE(player.appendBuffer(empty, log.track(2)));
    ASSERT_TRUE(player.appendBuffer(d, log.track(3)));
    player.play();

    AudioBuffer out(2, 2000);
    // renderInto appends to out, so the four calls fill 999 + 1 + 37 + 963 = 2000 frames.
    rig.renderInto(out, 999);
    EXPECT_TRUE(log.entries().empty()) << "a buffer completed before its last frame";
    rig.renderInto(out, 1);
    EXPECT_EQ(log.entries(), (Entries{{0, Outcome::Consumed}}));
    rig.renderInto(out, 37);
    // After frame 1037, b has ended and the empty buffer is reached at once, so both complete in
    // the same render.
    EXPECT_EQ(log.entries(),
              (Entries{{0, Outcome::Consumed}, {1, Outcome::Consumed}, {2, Outcome::Consumed}}));
    rig.renderInto(out, 963);
    // d ends at frame 1560, well before 2000, so all four have completed.
    EXPECT_EQ(log.entries().size(), 4u);

    Expected expected;
    for (const BufferPtr& buffer : {a, b, empty, d}) expected.add(*buffer);
    // 2000 - 1560 = 440 frames of silence once the queue has run dry.
    expected.silence(2000 - 1560);
    expected.expectMatches(out);
}

// A faded view plays exactly as a copy of its stretch faded in place would, whichever frames
// the chunks split it at, while the level ramps across its edges, and faded at either end alone.
TEST_P(PlayerNodeTest, AFadedViewPlaysAsItsStretchFadedInPlace) {
    const BufferPtr source = makeRamp(2, 3000, 5);
    struct Stretch {
        std::int64_t start;
        std::int64_t count;
        EdgeFades fades;
    };
    const std::vector<Stretch> stretches = {
        {0, 1000, {256, 256}}, {37, 1, {256, 256}}, {100, 2, {256, 0}}, {5, 300, {0, 256}},
        {2000, 513, {256, 0}}, {1, 100, {0, 256}},  {2500, 700, {0, 0}}};
    const auto copyFaded = [&](std::int64_t start, std::int64_t count, EdgeFades fades) {
        // A stretch past the source's end is clipped to what is there: {2500, 700} gives 3000 -
        // 2500 = 500 frames. The fade is then computed over the clipped length.
        const std::int64_t frames = std::min(count, source->frameLength() - start);
        auto copy = std::make_shared<AudioBuffer>(2, frames);
        // The constructor's second argument is capacity; this marks all frames as valid so the
        // player plays them.
        copy->setFrameLength(frames);
        for (int c = 0; c < 2; ++c) {
            for (std::int64_t k = 0; k < frames; ++k) {
                copy->channel(c)[k] =
                    edgeFadedSample(source->channel(c)[start + k], k, frames, fades);
            }
        }
        return copy;
    };
    // A second rig with the same chunking: both players see identical render calls, so any
    // difference comes from the view alone.
    OfflineRig copies{8, GetParam()};
    PlayerNode& other = copies.graph.player(0);
    for (const auto& [start, count, fades] : stretches) {
        // Both lists total 1000 + 1 + 2 + 300 + 513 + 100 + 500 = 2416 frames; the rest of the
        // 4000 frames is silence in both rigs.
        ASSERT_TRUE(player.appendBuffer(AudioBuffer::fadedView(source, start, count, fades)));
        ASSERT_TRUE(other.appendBuffer(copyFaded(start, count, fades)));
    }
    player.play();
    other.play();
    AudioBuffer viewed(2, 4000);
    AudioBuffer copied(2, 4000);
    // Level changes ramp over the first block's fade-in and the edges of the later ones.
    for (const auto& [frames, volume] : std::vector<std::pair<std::int64_t, float>>{
             {100, 0.5f}, {1150, 0.25f}, {300, 1.0f}, {2450, 1.0f}}) {
        // Each volume is set on both players before each render so their ramps start at the same
        // frame; 100 + 1150 + 300 + 2450 fills the 4000 frames.
        player.setVolume(volume);
        other.setVolume(volume);
        rig.renderInto(viewed, frames);
        copies.renderInto(copied, frames);
    }
    ASSERT_EQ(viewed.frameLength(), copied.frameLength());
    for (std::int64_t i = 0; i < viewed.frameLength(); ++i) {
        ASSERT_EQ(viewed.channel(0)[i], copied.channel(0)[i]) << "left, frame " << i;
        ASSERT_EQ(viewed.channel(1)[i], copied.channel(1)[i]) << "right, frame " << i;
    }
}

struct InterruptCase {
    std::string name;
    std::int64_t offset;  // of the scheduled time from the moment of the call
};

// Gives gtest a readable parameter name instead of a byte dump.
void PrintTo(const InterruptCase& c, std::ostream* os) { *os << c.name; }

class PlayerInterruptTest : public testing::TestWithParam<std::tuple<int, InterruptCase>> {};

TEST_P(PlayerInterruptTest, ScheduledBufferStartsAtItsTimeAndDiscardsTheQueue) {
    OfflineRig rig{8, std::get<0>(GetParam())};
    const InterruptCase& when = std::get<1>(GetParam());
    CompletionLog log;
    // Player 3 of 8, with the other seven idle.
    PlayerNode& player = rig.graph.player(3);
    const BufferPtr a = makeRamp(2, 2000, 1);
    const BufferPtr b = makeRamp(2, 500, 2);
    const BufferPtr c = makeRamp(2, 400, 3);
    player.appendBuffer(a, log.track(0));
    player.appendBuffer(b, log.track(1));
    player.play();  // from output frame 0, so player time equals output time

    AudioBuffer out(2, 2200);
    const std::int64_t now = 700;
    rig.renderInto(out, now);
    const std::int64_t at = now + when.offset;
    // The true argument makes c replace the queue: a, partly played, and b, not yet started, are
    // both dropped.
    ASSERT_TRUE(player.scheduleBuffer(c, at, true, log.track(2)));
    // 700 + 1500 fills the 2200-frame output.
    rig.renderInto(out, 1500);

    const std::int64_t start = std::max(at, now);  // a time already passed means at once
    Expected expected;
    // A ramp made with the same arguments reproduces a's first 700 frames.
    expected.add(*makeRamp(2, now, 1));
    // With "Later", 1000 - 700 = 300 frames of silence; with "Now" and "Passed", none. The player
    // falls silent from the call onward rather than carrying on with a.
    expected.silence(start - now);
    expected.add(*c);
    // With "Later", c ends at 1400, leaving 2200 - 1400 = 800 silent frames.
    expected.silence(2200 - start - 400);
    expected.expectMatches(out);
    EXPECT_EQ(log.entries(),
              (Entries{{0, Outcome::Discarded}, {1, Outcome::Discarded}, {2, Outcome::Consumed}}));
}

INSTANTIATE_TEST_SUITE_P(Times, PlayerInterruptTest,
                         testing::Combine(testing::Values(1, 333, 4096),
                                          testing::Values(InterruptCase{"Later", 300},
                                                          InterruptCase{"Now", 0},
                                                          InterruptCase{"Passed", -200})),
                         [](const auto& info) {
                             // Yields names such as "LaterChunk333".
                             return std::get<1>(info.param).name + "Chunk" +
                                    std::to_string(std::get<0>(info.param));
                         });

TEST_P(PlayerNodeTest, PlayersStartedAtOneTimeAreAligned) {
    const std::vector<std::int64_t> clicks = {0, 250};
    float sum = 0.0f;
    for (int i = 0; i < rig.graph.playerCount(); ++i) {
        // Distinct powers of two add up exactly, so one frame shows who is there.
        const float value = std::ldexp(1.0f, -i - 1);
        sum += value;
        // Scheduled at player time 0 before any player plays, so nothing sounds during the first
        // 1000 frames. Each player's clicks have value 2^-(i+1), and the values add up without
        // rounding.
        ASSERT_TRUE(rig.graph.player(i).scheduleBuffer(makeImpulses(300, clicks, value), 0, true));
    }
    AudioBuffer out(2, 8000);
    rig.renderInto(out, 1000);
    // As the engine does: one start time 0.1 s ahead of the latest render, for every player.
    const std::int64_t start = rig.graph.player(0).lastRenderTime().sampleTime + 4410;
    for (int i = 0; i < rig.graph.playerCount(); ++i) rig.graph.player(i).play(start);
    rig.renderInto(out, 7000);

    for (std::int64_t i = 0; i < out.frameLength(); ++i) {
        // A player that starts late leaves its power of two missing from the sum at these frames,
        // which names that player.
        const bool click = i == start || i == start + 250;
        ASSERT_EQ(out.channel(0)[i], click ? sum : 0.0f) << "frame " << i;
        ASSERT_EQ(out.channel(1)[i], click ? sum : 0.0f) << "frame " << i;
    }
}

struct PauseCase {
    std::int64_t pauseAt;
    std::int64_t pausedFor;
};

void PrintTo(const PauseCase& c, std::ostream* os) {
    *os << "pause at " << c.pauseAt << " for " << c.pausedFor;
}

class PlayerPauseTest : public testing::TestWithParam<std::tuple<int, PauseCase>> {};

TEST_P(PlayerPauseTest, PauseAndResumeLoseAndRepeatNothing) {
    OfflineRig rig{2, std::get<0>(GetParam())};
    const PauseCase pause = std::get<1>(GetParam());
    CompletionLog log;
    // Player 1 of the two.
    PlayerNode& player = rig.graph.player(1);
    const BufferPtr a = makeRamp(2, 1000, 5);
    const BufferPtr b = makeRamp(2, 800, 6);
    player.appendBuffer(a, log.track(0));
    player.appendBuffer(b, log.track(1));
    player.play();

    // The content (1000 + 800), the pause, and 100 frames to show nothing plays after b. For {300,
    // 1000}: 2900 frames, with a last render of 2900 - 300 - 1000 = 1600.
    const std::int64_t total = 1800 + pause.pausedFor + 100;
    AudioBuffer out(2, total);
    rig.renderInto(out, pause.pauseAt);
    player.pause();
    rig.renderInto(out, pause.pausedFor);
    player.play();
    rig.renderInto(out, total - pause.pauseAt - pause.pausedFor);

    Expected expected;
    // played is the uninterrupted concatenation; expected is built from it with the silence
    // spliced in at pauseAt.
    Expected played;
    played.add(*a);
    played.add(*b);
    // The left and right sides are cut at the same frame, each with its own iterator.
    const auto cut = played.left.begin() + pause.pauseAt;
    expected.left.assign(played.left.begin(), cut);
    expected.right.assign(played.right.begin(), played.right.begin() + pause.pauseAt);
    expected.silence(pause.pausedFor);
    expected.left.insert(expected.left.end(), cut, played.left.end());
    expected.right.insert(expected.right.end(), played.right.begin() + pause.pauseAt,
                          played.right.end());
    expected.silence(100);
    expected.expectMatches(out);
    // Pausing discards nothing: both buffers complete as consumed.
    EXPECT_EQ(log.entries(), (Entries{{0, Outcome::Consumed}, {1, Outcome::Consumed}}));
}

INSTANTIATE_TEST_SUITE_P(Spans, PlayerPauseTest,
                         testing::Combine(testing::Values(1, 512, 4096),
                                          testing::Values(PauseCase{300, 1000},
                                                          PauseCase{1000, 1},  // at a boundary
                                                          PauseCase{1, 5000})));

struct VolumeCase {
    float first;
    float second;
    float output;
};

void PrintTo(const VolumeCase& c, std::ostream* os) {
    *os << "inputs " << c.first << " and " << c.second << ", output " << c.output;
}

class MixerVolumeTest : public testing::TestWithParam<VolumeCase> {};

TEST_P(MixerVolumeTest, InputAndOutputVolumesScaleTheSum) {
    const VolumeCase volumes = GetParam();
    OfflineRig rig{8, 512};
    const BufferPtr a = makeRamp(2, 1500, 7);
    // b is mono, so its single channel feeds both sides, as the right-hand expectation below
    // shows.
    const BufferPtr b = makeRamp(1, 1500, 8);
    rig.graph.player(2).setVolume(volumes.first);
    // Input 6 carries player 6, so this gain scales only b. Player 6's own volume is left at its
    // default and stays out of the formula.
    rig.graph.mainMixer().setInputVolume(6, volumes.second);  // a bus gain on the player's own
    rig.graph.mainMixer().setOutputVolume(volumes.output);
    EXPECT_EQ(rig.graph.player(2).volume(), volumes.first);
    EXPECT_EQ(rig.graph.mainMixer().inputVolume(6), volumes.second);
    rig.graph.player(2).appendBuffer(a);
    rig.graph.player(6).appendBuffer(b);
    rig.graph.player(2).play();
    rig.graph.player(6).play();

    // One 1500-frame render of both players together.
    const AudioBuffer out = rig.render(1500);
    for (std::int64_t i = 0; i < 1500; ++i) {
        const float left =
            (a->channel(0)[i] * volumes.first + b->channel(0)[i] * volumes.second) * volumes.output;
        const float right =
            (a->channel(1)[i] * volumes.first + b->channel(0)[i] * volumes.second) * volumes.output;
        // ASSERT_FLOAT_EQ allows a few ULPs of difference because the mixer may apply the gains in
        // another order than this formula.
        ASSERT_FLOAT_EQ(out.channel(0)[i], left) << "frame " << i;
        ASSERT_FLOAT_EQ(out.channel(1)[i], right) << "frame " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Gains, MixerVolumeTest,
                         testing::Values(VolumeCase{1.0f, 1.0f, 1.0f},
                                         VolumeCase{0.5f, 0.25f, 1.0f},
                                         VolumeCase{0.0f, 1.0f, 0.5f},
                                         VolumeCase{0.8f, 0.3f, 0.0f}));

class PlayerStopTest : public testing::TestWithParam<bool> {};

TEST_P(PlayerStopTest, StopAndResetDiscardTheQueueAndRewindTheTimeline) {
    const bool useReset = GetParam();
    OfflineRig rig{1, 512};
    CompletionLog log;
    PlayerNode& player = rig.graph.player(0);
    player.appendBuffer(makeRamp(2, 2000, 1), log.track(0));
    player.appendBuffer(makeRamp(2, 500, 2), log.track(1));
    player.play();
    AudioBuffer out(2, 10000);
    // Stopped or reset after 300 frames, then 200 frames rendered while stopped.
    rig.renderInto(out, 300);
    // Both branches return nothing; the parameter picks which one runs.
    useReset ? player.reset() : player.stop();
    rig.renderInto(out, 200);
    // The partly played buffer and the untouched one are both discarded.
    EXPECT_EQ(log.entries(), (Entries{{0, Outcome::Discarded}, {1, Outcome::Discarded}}));

    // Player time 0 is where the next start puts it.
    const BufferPtr c = makeRamp(2, 600, 3);
    player.scheduleBuffer(c, 0, true, log.track(2));
    // Same 4410-frame lead as the alignment test; c must then sound exactly at output frame start.
    const std::int64_t start = player.lastRenderTime().sampleTime + 4410;
    player.play(start);
    // 300 + 200 already rendered, so this fills the output to 10000.
    rig.renderInto(out, 10000 - 500);

    Expected expected;
    expected.add(*makeRamp(2, 300, 1));
    // Covers the 200 stopped frames as well as the wait before start.
    expected.silence(start - 300);
    expected.add(*c);
    expected.silence(10000 - start - 600);
    expected.expectMatches(out);
    EXPECT_EQ(log.entries().back(), std::make_pair(2, Outcome::Consumed));
}

INSTANTIATE_TEST_SUITE_P(Ways, PlayerStopTest, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Reset" : "Stop"; });

TEST_P(PlayerNodeTest, CommandsWhileTheGraphIsStoppedTakeEffectAtOnce) {
    // With the graph stopped nothing renders, so commands are carried out by running the loop on
    // the control side.
    rig.graph.stop();
    player.appendBuffer(makeRamp(2, 100, 1), log.track(0));
    player.appendBuffer(makeRamp(2, 100, 2), log.track(1));
    // The interrupting schedule discards the two queued buffers at once; c waits in the queue.
    player.scheduleBuffer(makeRamp(2, 100, 3), 0, true, log.track(2));
    rig.loop.runUntilIdle();
    EXPECT_EQ(log.entries(), (Entries{{0, Outcome::Discarded}, {1, Outcome::Discarded}}));
    // Stopping then discards c, which never played.
    player.stop();
    rig.loop.runUntilIdle();
    EXPECT_EQ(log.entries().back(), std::make_pair(2, Outcome::Discarded));
}

TEST_P(PlayerNodeTest, RefusesBuffersItCannotPlayAndAFullQueue) {
    auto noChannels = std::make_shared<AudioBuffer>(0, 10);
    auto otherRate = std::make_shared<AudioBuffer>(2, 10, 48000.0);
    // A null buffer, one with no channels, and one at 48000 Hz are all refused. Their callbacks
    // must never run, as the final check shows.
    EXPECT_FALSE(player.appendBuffer(nullptr, log.track(0)));
    EXPECT_FALSE(player.appendBuffer(noChannels, log.track(1)));
    EXPECT_FALSE(player.scheduleBuffer(otherRate, 0, true, log.track(2)));

    // The third argument limits the queue to two buffers.
    OfflineRig small{1, GetParam(), 2};
    PlayerNode& tight = small.graph.player(0);
    EXPECT_TRUE(tight.appendBuffer(makeRamp(1, 10, 1)));
    EXPECT_TRUE(tight.appendBuffer(makeRamp(1, 10, 2)));
    EXPECT_FALSE(tight.appendBuffer(makeRamp(1, 10, 3)));
    tight.play();
    // 20 frames consume both 10-frame buffers, so the queue has room again.
    small.render(20);  // both consumed: their places free up
    EXPECT_TRUE(tight.appendBuffer(makeRamp(1, 10, 4)));
    // Runs pending deliveries so that a callback for a refused buffer would show up in the log.
    rig.loop.runUntilIdle();
    EXPECT_TRUE(log.entries().empty());
}

INSTANTIATE_TEST_SUITE_P(Chunks, PlayerNodeTest, testing::Values(1, 100, 512, 4096));

}  // namespace
}  // namespace korvane::test
