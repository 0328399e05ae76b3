// End-to-end playback: whole arrangements rendered offline and checked sample by sample.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "EngineTestRig.h"
#include "model/KVMixerState.h"
#include "model/NotificationNames.h"
#include "model/VXBlockTypeMapper.h"

namespace korvane::test {
namespace {

constexpr std::int64_t kBeat = EngineContent::kFramesPerBeat;
constexpr float kTolerance = 2e-4f;
constexpr float kCymbal = 0.5f * EngineContent::kCymbalLevel;  // support player at 0.5

// The mix of a block whose channels play stem `stem` at the default gain of 0.5.
float blockLevel(std::uint32_t stem) {
    return 0.5f * (EngineContent::stemLevel(0, stem) + EngineContent::stemLevel(1, stem));
}

struct Segment {
    std::int64_t beats;
    float level;  // 0: silence
};

// First frame of the first block: its first sound, or the frame before it when the block fades
// in (a fade-in starts at 0 and rises frame by frame).
std::int64_t firstBlockFrame(const EngineRig& rig, std::int64_t from = 0) {
    for (std::int64_t i = from; i + 1 < rig.rendered(); ++i) {
        if (rig.at(i) != 0.0f) return rig.at(i + 1) > 1.5f * rig.at(i) ? i - 1 : i;
    }
    return -1;
}

// Checks that the segments follow each other from `start` with no gap or overlap: each block
// begins either whole (at its level from its first frame, where it starts with its stem) or
// faded in (at exactly 0, then 1/256 of its level, where it starts inside its stem), keeps its
// level, and ends either whole or at 1/256 of it; silences are exactly silent.
void expectSegments(const EngineRig& rig, std::int64_t start,
                    const std::vector<Segment>& segments) {
    std::int64_t at = start;
    for (std::size_t s = 0; s < segments.size(); ++s) {
        SCOPED_TRACE(::testing::Message() << "segment " << s << " at frame " << at);
        const Segment& segment = segments[s];
        const std::int64_t frames = segment.beats * kBeat;
        ASSERT_LE(at + frames, rig.rendered());
        if (segment.level == 0.0f) {
            for (std::int64_t i = at; i < at + frames; ++i) ASSERT_EQ(rig.at(i), 0.0f) << i;
        } else {
            if (rig.at(at) == 0.0f) {
                EXPECT_NEAR(rig.at(at + 1), segment.level / 256, kTolerance);
            } else {
                EXPECT_NEAR(rig.at(at), segment.level, kTolerance);
                EXPECT_NEAR(rig.at(at + 1), segment.level, kTolerance);
            }
            EXPECT_NEAR(rig.at(at + 256), segment.level, kTolerance);
            EXPECT_NEAR(rig.at(at + frames / 2), segment.level, kTolerance);
            EXPECT_NEAR(rig.at(at + frames - 257), segment.level, kTolerance);
            const float last = rig.at(at + frames - 1);
            if (std::fabs(last - segment.level) > kTolerance) {
                EXPECT_NEAR(last, segment.level / 256, kTolerance);
            }
        }
        at += frames;
    }
}

std::int64_t framesOf(const std::vector<Segment>& segments) {
    std::int64_t frames = 0;
    for (const Segment& segment : segments) frames += segment.beats * kBeat;
    return frames;
}

struct LoopCase {
    std::string name;
    std::vector<EngineRig::Block> blocks;
    std::int64_t loopStart;  // -2: keep what setting the track chose
    std::int64_t loopEnd;
    std::vector<Segment> expected;
};

void PrintTo(const LoopCase& c, std::ostream* os) { *os << c.name; }

class EngineLoopTest : public ::testing::TestWithParam<LoopCase> {};

TEST_P(EngineLoopTest, BlocksFollowTheLoopMarkersGaplessly) {
    const LoopCase& c = GetParam();
    EngineRig rig;
    rig.load(rig.makeTrack(c.blocks));
    rig.engine->setUsesBlockLevelMixing(false);
    rig.engine->reloadMixerState();
    if (c.loopStart != -2) {
        rig.engine->setLoopStartBarNumber(c.loopStart);
        rig.engine->setLoopEndBarNumber(c.loopEnd);
    }
    rig.engine->play();
    rig.render(EngineRig::kStartFrame + framesOf(c.expected) + kBeat);
    EXPECT_EQ(firstBlockFrame(rig), EngineRig::kStartFrame);
    expectSegments(rig, EngineRig::kStartFrame, c.expected);
}

const float kA = blockLevel(1);   // groove A, key 0
const float kB = blockLevel(3);   // groove B, key 1
const float kE = blockLevel(13);  // key 4 plays the ending stem

INSTANTIATE_TEST_SUITE_P(
    Markers, EngineLoopTest,
    ::testing::Values(
        // 22 beats are 5 whole bars: the last block is cut at beat 20, then the track repeats.
        LoopCase{"DefaultMarkersLoopForeverTrimmedAtTheLastWholeBar",
                 {{8, 0}, {8, 1}, {6, 4}},
                 -2,
                 0,
                 {{8, kA}, {8, kB}, {4, kE}, {8, kA}, {8, kB}, {4, kE}, {8, kA}}},
        LoopCase{"BarsOneToThreeOverTwoBlocks",
                 {{8, 0}, {8, 1}},
                 1,
                 3,
                 {{4, kA}, {4, kB}, {4, kA}, {4, kB}, {4, kA}}},
        LoopCase{"OneBarLoopInsideABlock", {{8, 0}}, 1, 2, {{4, kA}, {4, kA}, {4, kA}}},
        LoopCase{"OneBarLoopAtBarZero", {{8, 0}}, 0, 1, {{4, kA}, {4, kA}, {4, kA}}},
        // Markers at -1 play once: the track, then nothing.
        LoopCase{"PlayOnce", {{8, 0}, {8, 1}}, -1, -1, {{8, kA}, {8, kB}, {10, 0.0f}}},
        // A spacer of 20 beats is queued as 8 + 8 + 4 silent beats; the next block follows it.
        LoopCase{"SpacerIsSilenceOfItsLength",
                 {{8, 0}, {20, 0, kBlockTypeSpacer}, {8, 1}},
                 -1,
                 -1,
                 {{8, kA}, {20, 0.0f}, {8, kB}, {4, 0.0f}}},
        // Crash cymbals sound on the block after a fill, unless that block is an ending.
        LoopCase{"FillThenNormalGetsACymbal",
                 {{8, 0, kBlockTypeFillA}, {8, 0}},
                 -1,
                 -1,
                 {{8, blockLevel(2)}, {8, kA + kCymbal}}},
        LoopCase{"FillThenEndingGetsNone",
                 {{8, 0, kBlockTypeFillA}, {8, 0, kBlockTypeEnding}},
                 -1,
                 -1,
                 {{8, blockLevel(2)}, {8, blockLevel(13)}}},
        LoopCase{"FillAtTheEndOfALoopGivesTheFirstBlockACymbal",
                 {{8, 0}, {8, 0, kBlockTypeFillA}},
                 -2,
                 0,
                 {{8, kA}, {8, blockLevel(2)}, {8, kA + kCymbal}, {8, blockLevel(2)}}}),
    [](const auto& info) { return info.param.name; });

TEST(EngineTransportTest, PlayOnceStopsHalfASecondAfterTheLastBuffers) {
    EngineRig rig;
    rig.load(rig.makeTrack({{8, 0}, {8, 1}}));
    rig.engine->setLoopStartBarNumber(-1);
    rig.engine->setLoopEndBarNumber(-1);
    int stopped = 0;
    rig.notifications.addObserver(&rig, kPlaybackStoppedNotification,
                                  [&](const Notification&) { ++stopped; });
    rig.engine->play();
    const std::int64_t end = EngineRig::kStartFrame + 16 * kBeat;
    rig.render(end + 44100 * 45 / 100);
    EXPECT_TRUE(rig.engine->isPlaying());
    EXPECT_EQ(stopped, 0);
    rig.render(44100 / 10);
    EXPECT_EQ(rig.engine->status(), KVAudioEngine::kStatusStopped);
    EXPECT_EQ(stopped, 1);
    rig.notifications.removeObserver(&rig);
}

// The delayed stop belongs to the session that ended: stopping and playing again within the
// half second keeps the new playback going.
TEST(EngineTransportTest, TheDelayedStopLeavesANewPlaybackAlone) {
    EngineRig rig;
    rig.load(rig.makeTrack({{8, 0}}));
    rig.engine->setLoopStartBarNumber(-1);
    rig.engine->setLoopEndBarNumber(-1);
    rig.engine->play();
    rig.render(EngineRig::kStartFrame + 8 * kBeat + 44100 / 5);
    rig.engine->stop(false, false);
    rig.engine->play();
    rig.render(44100);
    EXPECT_TRUE(rig.engine->isPlaying());
}

struct CountInCase {
    std::string name;
    int countIn;
    bool stopDuringAnEarlierCountIn;
    std::vector<Segment> expected;
};

void PrintTo(const CountInCase& c, std::ostream* os) { *os << c.name; }

class EngineCountInTest : public ::testing::TestWithParam<CountInCase> {};

// The support player plays the count-in at full volume while the channels play silent bars;
// the first block follows on every player without a gap.
TEST_P(EngineCountInTest, TheFirstBlockFollowsTheCountInBars) {
    const CountInCase& c = GetParam();
    EngineRig rig;
    rig.load(rig.makeTrack({{8, 0}}));
    rig.engine->setCountIn(c.countIn);
    if (c.stopDuringAnEarlierCountIn) {
        rig.engine->play();
        rig.render(EngineRig::kStartFrame + 2 * kBeat);
        // Stopped and started again before the cut count-in's buffers have come back.
        rig.engine->stop(false, false);
    }
    struct Positions : KVAudioEngineListener {
        explicit Positions(const EngineRig& r) : rig(r) {}
        void beatPositionDidChange(double) override { frames.push_back(rig.rendered()); }
        const EngineRig& rig;
        std::vector<std::int64_t> frames;
    } positions(rig);
    const std::int64_t from = rig.rendered();
    rig.engine->play();
    rig.engine->addListener(&positions);
    EXPECT_TRUE(rig.engine->isCounting());
    rig.render(44100 + framesOf(c.expected));
    rig.engine->removeListener(&positions);
    const std::int64_t start = firstBlockFrame(rig, from);
    ASSERT_GT(start, 0);
    expectSegments(rig, start, c.expected);
    // The position is published only once the count-in has ended.
    const std::int64_t countInEnd = start + framesOf(c.expected) - 8 * kBeat;
    ASSERT_FALSE(positions.frames.empty());
    EXPECT_GE(positions.frames.front(), countInEnd);
    EXPECT_FALSE(rig.engine->isCounting());
    EXPECT_EQ(rig.settings->integer(KVAudioEngine::kCountInKey, -1), c.countIn);
}

const float kCount = EngineContent::kCountInLevel;

INSTANTIATE_TEST_SUITE_P(
    CountIns, EngineCountInTest,
    ::testing::Values(
        CountInCase{"OneBar", 1, false, {{4, kCount}, {8, kA}}},
        CountInCase{
            "TwoBarsPutTheFirstBlockAtBeatEight", 2, false, {{4, kCount}, {4, kCount}, {8, kA}}},
        CountInCase{"AfterOneCutShort", 2, true, {{4, kCount}, {4, kCount}, {8, kA}}}),
    [](const auto& info) { return info.param.name; });

struct StartCase {
    std::string name;
    std::size_t startItem;
    std::vector<Segment> expected;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class EngineStartAtItemTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(EngineStartAtItemTest, StartsAtTheItemOrAtTheLoopStart) {
    const StartCase& c = GetParam();
    EngineRig rig;
    auto track = rig.makeTrack({{8, 0}, {8, 1}, {8, 4}});
    rig.load(track);
    rig.engine->setUsesBlockLevelMixing(false);
    rig.engine->setLoopStartBarNumber(2);
    rig.engine->setLoopEndBarNumber(6);
    rig.engine->setCurrentTrackItem(track->trackItemAtIndex(c.startItem), true);
    rig.render(44100 + framesOf(c.expected));
    const std::int64_t start = firstBlockFrame(rig);
    ASSERT_GE(start, 0);
    expectSegments(rig, start, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Items, EngineStartAtItemTest,
    ::testing::Values(StartCase{"BeforeTheLoopStart", 0, {{8, kB}, {8, kE}, {8, kB}}},
                      StartCase{"InsideTheLoop", 2, {{8, kE}, {8, kB}, {8, kE}}}),
    [](const auto& info) { return info.param.name; });

TEST(EngineTransportTest, ARequestFromAStoppedSessionQueuesNothing) {
    EngineRig rig;
    rig.load(rig.makeTrack({{8, 0}, {8, 1}}));
    rig.engine->play();
    rig.render(2 * kBeat);
    const std::string oldSession = rig.engine->sessionId();
    ASSERT_FALSE(rig.engine->scheduledBlocks().empty());
    rig.engine->stop(false, false);
    // What the render-time loop asked for just before the stop arrives after it.
    rig.engine->scheduleNextTrackItem(false, oldSession);
    auto data =
        rig.engine->getScheduleDataForTrackItem(rig.engine->currentTrack()->trackItemAtIndex(1));
    EXPECT_FALSE(rig.engine->scheduleAudioBlock(data, false, oldSession, false));
    EXPECT_TRUE(rig.engine->scheduledBlocks().empty());
    EXPECT_EQ(rig.engine->staleBlocksDiscarded(), 2);
    // Playing again starts cleanly at the first block.
    rig.engine->play();
    const std::int64_t from = rig.rendered();
    rig.render(44100 + 16 * kBeat);
    const std::int64_t start = firstBlockFrame(rig, from);
    for (std::int64_t i = from; i < start; ++i)
        ASSERT_EQ(rig.at(i), 0.0f) << "stale audio at " << i;
    expectSegments(rig, start, {{8, kA}, {8, kB}});
}

TEST(EngineMixingTest, BlockLevelsChangeExactlyAtTheBoundaryWithAShortRamp) {
    // Levels 0.5, 0 and 0.5 on the first channel, the second silent throughout.
    EngineRig rig;
    auto track = rig.makeTrack({{8, 0}, {8, 1}, {8, 0}});
    for (std::size_t i = 0; i < 3; ++i) {
        KVMixerState& mix = *track->trackItemAtIndex(i)->blockMixerState();
        mix.setLevel(i == 1 ? 0.0 : 0.5, 0);
        mix.setLevel(0.0, 1);
    }
    rig.load(track);
    rig.engine->setLoopStartBarNumber(-1);
    rig.engine->setLoopEndBarNumber(-1);
    std::vector<double> mixerChanges;  // times the mixer screen is told to show new levels
    rig.notifications.addObserver(&rig, kMixerStateChangedNotification, [&](const Notification&) {
        mixerChanges.push_back(rig.loop.now());
    });
    rig.engine->play();
    rig.render(44100 + 24 * kBeat);
    rig.notifications.removeObserver(&rig);
    const float drums = 0.5f * EngineContent::stemLevel(0, 1);
    const std::int64_t start = firstBlockFrame(rig);
    ASSERT_GT(start, 0);
    // Every frame of the first block, its fade-out included.
    expectSegments(rig, start, {{8, drums}});
    const std::int64_t boundary = start + 8 * kBeat;
    // From the boundary the gain falls to 0 within the ramp (the next block starts whole with
    // its stem, so the ramp is all that takes it down).
    for (std::int64_t i = boundary + 1; i < boundary + PlayerNode::kRampFrames; ++i) {
        ASSERT_LE(std::fabs(rig.at(i)), std::fabs(rig.at(i - 1)) + 1e-6f) << i;
    }
    for (std::int64_t i = boundary + PlayerNode::kRampFrames; i < boundary + 8 * kBeat; ++i) {
        ASSERT_EQ(rig.at(i), 0.0f) << i;
    }
    // The third block rises from its first frame and is at its level after the fade-in.
    const std::int64_t third = boundary + 8 * kBeat;
    EXPECT_GT(rig.at(third + 32), 0.0f);
    EXPECT_NEAR(rig.at(third + 256), drums, kTolerance);
    EXPECT_NEAR(rig.at(third + 8 * kBeat - 257), drums, kTolerance);
    // The mixer screen hears of each new block when it is reached.
    const double boundarySeconds = static_cast<double>(boundary) / 44100.0;
    ASSERT_GE(mixerChanges.size(), 2u);
    EXPECT_NEAR(mixerChanges.front(), boundarySeconds, 0.03);
}

TEST(EngineMixingTest, AMuteWhilePlayingRampsAndOutlivesTheQueuedBlockLevels) {
    EngineRig rig;
    auto track = rig.makeTrack({{8, 0}, {8, 0}});
    for (std::size_t i = 0; i < 2; ++i) {
        track->trackItemAtIndex(i)->blockMixerState()->setLevel(0.0, 1);
    }
    rig.load(track);
    rig.engine->play();
    const std::int64_t muteAt = EngineRig::kStartFrame + 4 * kBeat;
    rig.render(muteAt);
    rig.engine->setMute(true, 0);
    rig.render(12 * kBeat);
    // The mute lands at the next render, reaches 0 within the ramp and holds into the second
    // block, whose level was queued before the mute.
    for (std::int64_t i = muteAt + EngineRig::kChunkFrames + PlayerNode::kRampFrames;
         i < muteAt + 12 * kBeat; ++i) {
        ASSERT_EQ(rig.at(i), 0.0f) << i;
    }
    EXPECT_GT(rig.at(muteAt - 1), 0.0f);
}

struct SpeedCase {
    double speed;
    double framesPerStep;
};

void PrintTo(const SpeedCase& c, std::ostream* os) { *os << "speed " << c.speed; }

class EngineSpeedTest : public ::testing::TestWithParam<SpeedCase> {};

class BeatLog : public KVAudioEngineListener {
  public:
    void beatPositionDidChange(double beatIndex) override { beats.push_back(beatIndex); }
    std::vector<double> beats;
};

TEST_P(EngineSpeedTest, EachStepCountsTwentyMillisecondsAtTheSpeedFactor) {
    EngineRig rig;
    rig.load(rig.makeTrack({{8, 0}, {8, 1}}));
    rig.engine->setSpeedFactor(GetParam().speed);
    BeatLog log;
    rig.engine->addListener(&log);
    rig.engine->play();
    rig.render(44100);
    rig.engine->removeListener(&log);
    // The position follows the players' own timeline, which the stretcher pulls in blocks of
    // its own: compare the mean step once the players run, all inside block 0.
    std::size_t first = 0;
    while (first < log.beats.size() && log.beats[first] == 0.0) ++first;
    const std::size_t from = first + 2;
    const std::size_t to = std::min<std::size_t>(log.beats.size() - 1, from + 30);
    ASSERT_GT(to, from + 20);
    const double mean = (log.beats[to] - log.beats[from]) * kBeat / static_cast<double>(to - from);
    EXPECT_NEAR(mean, GetParam().framesPerStep, 0.03 * GetParam().framesPerStep);
}

INSTANTIATE_TEST_SUITE_P(Speeds, EngineSpeedTest,
                         ::testing::Values(SpeedCase{1.0, 882.0}, SpeedCase{1.5, 1323.0}));

TEST(EngineMeteringTest, PowerIsTenTimesTheMeanLevelAtTheChannelsVolume) {
    EngineRig rig;
    rig.load(rig.makeTrack({{8, 2}}));  // groove C: a square wave on the first channel
    rig.engine->play();
    rig.render(EngineRig::kStartFrame + 4 * kBeat);
    std::vector<double> power = rig.engine->channelPower();
    ASSERT_GE(power.size(), 3u);
    EXPECT_NEAR(power[0], 2.5, 1e-3);  // amplitude 0.5 at volume 0.5
    EXPECT_EQ(power[1], 0.0);
    EXPECT_EQ(power[2], 0.0);  // the metronome is never metered

    rig.engine->pause();
    rig.render(kBeat);
    EXPECT_EQ(rig.engine->channelPower(), power);
    rig.engine->stop(false, false);
    rig.render(kBeat);
    for (double value : rig.engine->channelPower()) EXPECT_EQ(value, 0.0);
}

struct QuietCase {
    std::string name;
    std::function<void(EngineRig&)> reach;  // brings the engine to the state that must be quiet
};

void PrintTo(const QuietCase& c, std::ostream* os) { *os << c.name; }

class EngineQuietTest : public ::testing::TestWithParam<QuietCase> {};

// While nothing plays, the render-time steps hand the main thread nothing once the meters
// show their last values: an idle or paused application does not wake 50 times a second.
TEST_P(EngineQuietTest, NothingPlayingWakesTheMainThreadOnlyForNewMeterValues) {
    EngineRig rig;
    rig.load(rig.makeTrack({{8, 2}, {8, 2}}));
    std::vector<std::vector<double>> shown;
    rig.notifications.addObserver(&rig, kChannelPowerNotification, [&](const Notification&) {
        shown.push_back(rig.engine->channelPower());
    });
    GetParam().reach(rig);
    rig.render(44100 / 2);
    ASSERT_FALSE(shown.empty()) << "the meters were told where they stand";
    EXPECT_EQ(shown.back(), rig.engine->channelPower());
    shown.clear();
    rig.render(44100 * 3);
    EXPECT_TRUE(shown.empty()) << shown.size() << " wake-ups while nothing plays";
    EXPECT_EQ(rig.loop.pendingCount(), 0u);

    // Playing again, the meters follow the music step by step.
    rig.engine->play();
    rig.render(EngineRig::kStartFrame + 2 * kBeat);
    EXPECT_FALSE(shown.empty());
    ASSERT_FALSE(rig.engine->channelPower().empty());
    EXPECT_GT(rig.engine->channelPower()[0], 0.0);
    rig.notifications.removeObserver(&rig);
}

INSTANTIATE_TEST_SUITE_P(States, EngineQuietTest,
                         ::testing::Values(QuietCase{"NeverPlayed", [](EngineRig&) {}},
                                           QuietCase{"Paused",
                                                     [](EngineRig& rig) {
                                                         rig.engine->play();
                                                         rig.render(EngineRig::kStartFrame +
                                                                    2 * kBeat);
                                                         rig.engine->pause();
                                                     }},
                                           QuietCase{"Stopped",
                                                     [](EngineRig& rig) {
                                                         rig.engine->play();
                                                         rig.render(EngineRig::kStartFrame +
                                                                    2 * kBeat);
                                                         rig.engine->stop(false, false);
                                                     }}),
                         [](const auto& info) { return info.param.name; });

TEST(EngineMeteringTest, LevelOfABufferCoversTheFramesPlayedSinceTheLastStep) {
    AudioBuffer square(2, 1000);
    square.setFrameLength(1000);
    for (int i = 0; i < 1000; ++i) {
        square.channel(0)[i] = i % 2 == 0 ? 1.0f : -1.0f;
        square.channel(1)[i] = 0.0f;
    }
    struct Case {
        std::int64_t difference;
        std::int64_t position;
        float level;
    };
    for (const Case& c : std::vector<Case>{{0, 500, 0.0f},
                                           {100, 500, 5.0f},  // one of two channels at full scale
                                           {900, 100, 5.0f},  // no more frames than were played
                                           {10, 1000, 0.0f}}) {
        EXPECT_EQ(KVAudioEngine::levelForBuffer(square, c.difference, c.position), c.level)
            << c.difference << " frames up to " << c.position;
    }
}

struct GainCase {
    std::string name;
    std::function<void(KVAudioEngine&, VXTrack&)> change;
    std::vector<float> volumes;  // players 0, 1 and the metronome (2)
};

void PrintTo(const GainCase& c, std::ostream* os) { *os << c.name; }

class EngineGainTest : public ::testing::TestWithParam<GainCase> {};

TEST_P(EngineGainTest, PlayerVolumesFollowMutesSolosAndBlockLevels) {
    EngineRig rig;
    auto track = rig.makeTrack({{8, 0}, {8, 0, kBlockTypeSpacer}});
    track->trackItemAtIndex(0)->blockMixerState()->setLevel(0.75, 1);
    rig.load(track);
    rig.engine->reloadMixerState();
    GetParam().change(*rig.engine, *track);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(rig.engine->graph().player(i).volume(), GetParam().volumes[i])
            << "player " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Mixes, EngineGainTest,
    ::testing::Values(
        GainCase{"BlockLevelsApply", [](KVAudioEngine&, VXTrack&) {}, {0.5f, 0.75f, 0.0f}},
        GainCase{"ASoloSilencesTheOthers",
                 [](KVAudioEngine& e, VXTrack&) { e.setSolo(true, true, 1); },
                 {0.0f, 0.75f, 0.0f}},
        GainCase{"UnsoloingRestoresTheLevels",
                 [](KVAudioEngine& e, VXTrack&) {
                     e.setSolo(true, true, 0);
                     e.setSolo(false, true, 0);
                 },
                 {0.5f, 0.75f, 0.0f}},
        GainCase{"AMutedChannelStaysSilentWhenBlockLevelsChange",
                 [](KVAudioEngine& e, VXTrack&) {
                     e.setMute(true, 1);
                     e.reloadMixerState();
                 },
                 {0.5f, 0.0f, 0.0f}},
        GainCase{"TheMetronomeIsFullOrSilentWhateverItsLevel",
                 [](KVAudioEngine& e, VXTrack& t) {
                     t.mixerState().setLevel(0.2, 2);
                     e.setIsMetronomeMute(false);
                 },
                 {0.5f, 0.75f, 1.0f}},
        GainCase{"ASpacerSilencesTheChannelsButNotTheMetronome",
                 [](KVAudioEngine& e, VXTrack& t) {
                     e.setIsMetronomeMute(false);
                     auto spacer = e.getScheduleDataForTrackItem(t.trackItemAtIndex(1));
                     e.updateBlockLevelMixingForCurrentBlock(&*spacer);
                 },
                 {0.0f, 0.0f, 1.0f}},
        GainCase{"WithoutBlockLevelsTheTrackLevelsApply",
                 [](KVAudioEngine& e, VXTrack& t) {
                     t.mixerState().setLevel(0.25, 0);
                     e.setUsesBlockLevelMixing(false);
                     e.reloadMixerState();
                 },
                 {0.25f, 0.5f, 0.0f}}),
    [](const auto& info) { return info.param.name; });

TEST(EngineMixingTest, ASpacerLeavesTheStoredLevelsAlone) {
    EngineRig rig;
    auto track = rig.makeTrack({{8, 0}, {8, 0, kBlockTypeSpacer}});
    rig.load(track);
    auto spacer = rig.engine->getScheduleDataForTrackItem(track->trackItemAtIndex(1));
    rig.engine->updateBlockLevelMixingForCurrentBlock(&*spacer);
    EXPECT_EQ(track->trackItemAtIndex(1)->blockMixerState()->levelForChannel(0), 0.5);
    EXPECT_EQ(track->mixerState().levelForChannel(0), 0.5);
}

// Documents far beyond any real arrangement must neither wrap the frame arithmetic nor make
// the engine allocate hours of audio.
TEST(EngineTransportTest, AbsurdBlockLengthsAreRefusedWithoutQueueingAnything) {
    EngineRig rig;
    auto track = rig.makeTrack({{4000000000u, 0}, {1u << 20, 0, kBlockTypeSpacer}});
    rig.load(track);
    for (std::size_t i = 0; i < 2; ++i) {
        auto data = rig.engine->getScheduleDataForTrackItem(track->trackItemAtIndex(i));
        ASSERT_TRUE(data.has_value());
        EXPECT_FALSE(rig.engine->scheduleAudioBlock(data, true, rig.engine->sessionId(), false))
            << "block " << i;
    }
    EXPECT_EQ(rig.engine->getScheduleDataForTrackItem(track->trackItemAtIndex(1))->frameStart,
              4000000000ll * kBeat);
    rig.engine->play();
    rig.render(44100);
    EXPECT_TRUE(rig.engine->scheduledBlocks().empty());
    for (std::int64_t i = 0; i < rig.rendered(); ++i) ASSERT_EQ(rig.at(i), 0.0f);
}

struct PassOverCase {
    std::string name;
    std::vector<EngineRig::Block> blocks;
    std::vector<Segment> expected;
};

void PrintTo(const PassOverCase& c, std::ostream* os) { *os << c.name; }

class EnginePassOverTest : public ::testing::TestWithParam<PassOverCase> {};

// A block of no beats takes no time, and one too long to play is passed over: neither holds
// the transport up or makes the scheduler spin.
TEST_P(EnginePassOverTest, BlocksThatCannotPlayArePassedOver) {
    EngineRig rig;
    rig.load(rig.makeTrack(GetParam().blocks));
    rig.engine->setLoopStartBarNumber(-1);
    rig.engine->setLoopEndBarNumber(-1);
    rig.engine->play();
    rig.render(44100 + framesOf(GetParam().expected));
    const std::int64_t start = firstBlockFrame(rig);
    ASSERT_GE(start, 0);
    expectSegments(rig, start, GetParam().expected);
    rig.render(44100);
    EXPECT_EQ(rig.engine->status(), KVAudioEngine::kStatusStopped);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, EnginePassOverTest,
    ::testing::Values(
        PassOverCase{"NoBeatsFirst", {{0, 0}, {8, 0}, {8, 1}}, {{8, kA}, {8, kB}, {8, 0.0f}}},
        PassOverCase{"NoBeatsBetween", {{8, 0}, {0, 1}, {0, 0}, {8, 1}}, {{8, kA}, {8, kB}}},
        PassOverCase{"AllBeatsOfInt32", {{8, 0}, {0x7fffffffu, 0}, {8, 1}}, {{8, kA}, {8, kB}}},
        PassOverCase{"TwoToThe31Beats", {{0x80000000u, 0}, {8, 1}}, {{8, kB}, {8, 0.0f}}}),
    [](const auto& info) { return info.param.name; });

TEST(EngineTransportTest, ARouteChangeResumesTheCurrentBlockAtItsFrame) {
    EngineRig rig;
    auto track = rig.makeTrack({{8, 0}, {8, 1}});
    rig.load(track);
    rig.engine->setUsesBlockLevelMixing(false);
    rig.engine->play();
    rig.render(EngineRig::kStartFrame + 11 * kBeat);
    const auto blocks = rig.engine->scheduledBlocks();
    ASSERT_FALSE(blocks.empty());
    ASSERT_EQ(blocks.front().trackItem, track->trackItemAtIndex(1));
    const std::int64_t skipped = rig.engine->framesConsumedOnCurrentBlock();
    ASSERT_GT(skipped, 0);
    rig.engine->headphoneStatusChanged();
    EXPECT_EQ(rig.engine->framesConsumedOnCurrentBlock(), skipped);
    EXPECT_EQ(rig.engine->assets().framesToSkip(), 0);
    const std::int64_t from = rig.rendered();
    rig.render(44100 + 16 * kBeat);
    const std::int64_t start = firstBlockFrame(rig, from);
    ASSERT_GT(start, from);
    // The rest of the second block, then the first block again.
    const std::int64_t rest = 8 * kBeat - skipped;
    EXPECT_EQ(rig.at(start), 0.0f);
    EXPECT_NEAR(rig.at(start + 256), kB, kTolerance);
    EXPECT_NEAR(rig.at(start + rest - 257), kB, kTolerance);
    // It resumes inside its stem, so it fades in, and stops with its stem, unfaded.
    EXPECT_NEAR(rig.at(start + rest - 1), kB, kTolerance);
    expectSegments(rig, start + rest, {{8, kA}});
}

TEST(EngineTransportTest, ALostDeviceHoldsThePlaceAndItsReturnResumesThere) {
    EngineRig rig;
    auto track = rig.makeTrack({{8, 0}, {8, 1}});
    rig.load(track);
    rig.engine->setUsesBlockLevelMixing(false);
    std::vector<std::string> told;
    for (const char* name :
         {KVAudioEngine::kOutputLostNotification, KVAudioEngine::kOutputBackNotification}) {
        rig.notifications.addObserver(&told, name,
                                      [&told, name](const Notification&) { told.push_back(name); });
    }
    rig.engine->play();
    rig.render(EngineRig::kStartFrame + 11 * kBeat);
    rig.engine->outputLost();
    rig.engine->outputLost();  // told twice, acted on once
    EXPECT_TRUE(rig.engine->isOutputLost());
    EXPECT_FALSE(rig.engine->graph().isRunning());
    EXPECT_TRUE(rig.engine->isPlaying());
    // Nothing starts the graph while the device is away: no start failure counts as a fault.
    rig.engine->restartEngine();
    EXPECT_FALSE(rig.engine->graph().isRunning());
    const std::int64_t from = rig.rendered();
    rig.render(22050);
    // The place held.
    const std::int64_t skipped = rig.engine->framesConsumedOnCurrentBlock();
    ASSERT_GT(skipped, 2 * kBeat);
    rig.render(22050);
    for (std::int64_t i = from; i < rig.rendered(); ++i) ASSERT_EQ(rig.at(i), 0.0f) << i;
    EXPECT_EQ(rig.engine->framesConsumedOnCurrentBlock(), skipped);

    rig.engine->outputBack();
    EXPECT_FALSE(rig.engine->isOutputLost());
    const std::int64_t resumed = rig.rendered();
    rig.render(44100 + 16 * kBeat);
    std::int64_t start = -1;
    for (std::int64_t i = resumed; i < rig.rendered() && start < 0; ++i) {
        if (rig.at(i) != 0.0f) start = i - 1;
    }
    ASSERT_GT(start, resumed);
    // The rest of the second block from the frame it had reached, then the first again.
    const std::int64_t rest = 8 * kBeat - skipped;
    EXPECT_NEAR(rig.at(start + 256), kB, kTolerance);
    EXPECT_NEAR(rig.at(start + rest - 257), kB, kTolerance);
    // It resumes inside its stem, so it fades in, and stops with its stem, unfaded.
    EXPECT_NEAR(rig.at(start + rest - 1), kB, kTolerance);
    expectSegments(rig, start + rest, {{8, kA}});
    rig.loop.runUntilIdle();
    EXPECT_EQ(told, (std::vector<std::string>{KVAudioEngine::kOutputLostNotification,
                                              KVAudioEngine::kOutputBackNotification}));
    EXPECT_EQ(rig.engine->playbackFaults().startFailures, 0);
    rig.notifications.removeObserver(&told);
}

TEST(EngineTransportTest, SettingsAndSameObjectsChangeNothing) {
    EngineRig rig;
    auto track = rig.makeTrack({{8, 0}});
    rig.load(track);
    rig.engine->play();
    rig.render(EngineRig::kStartFrame + kBeat);
    const std::string session = rig.engine->sessionId();
    rig.engine->setCurrentTrack(track);
    rig.engine->setCurrentStyle(&rig.content.style(0));
    rig.engine->setCurrentGenre(&rig.content.genre());
    EXPECT_TRUE(rig.engine->isPlaying());
    EXPECT_EQ(rig.engine->sessionId(), session);
    // A different but equal track stops playback.
    rig.engine->setCurrentTrack(rig.makeTrack({{8, 0}}));
    EXPECT_EQ(rig.engine->status(), KVAudioEngine::kStatusStopped);
    EXPECT_NE(rig.engine->sessionId(), session);

    // The count-in setting is read back at creation; a value above 2 is ignored.
    for (const auto& [stored, expected] : std::vector<std::pair<int, int>>{{2, 2}, {3, 0}}) {
        rig.settings->setInteger(KVAudioEngine::kCountInKey, stored);
        auto next = rig.makeEngine();
        EXPECT_EQ(next->countIn(), expected) << "stored " << stored;
        EXPECT_TRUE(next->isMetronomeMute());
        EXPECT_TRUE(next->usesBlockLevelMixing());
    }
}

TEST(EngineTransportTest, APreviewPlaysOneBlockThenEnds) {
    EngineRig rig;
    auto track = rig.makeTrack({{8, 0}, {8, 1}});
    rig.load(track);
    std::vector<std::string> posted;
    for (const char* name :
         {kPreviewEndedNotification, kPlaybackStartedNotification, kPlaybackStoppedNotification}) {
        rig.notifications.addObserver(&rig, name,
                                      [&](const Notification& n) { posted.push_back(n.name); });
    }
    rig.engine->setIsPreviewMode(true);
    rig.engine->stopEngine(true);
    auto data = rig.engine->getScheduleDataForTrackItem(track->trackItemAtIndex(1));
    ASSERT_TRUE(rig.engine->scheduleAudioBlock(data, true, "another session", true));
    rig.render(44100 / 2);
    rig.engine->play();
    rig.render(44100 + 8 * kBeat + 44100);
    rig.notifications.removeObserver(&rig);

    const std::int64_t start = firstBlockFrame(rig);
    ASSERT_GT(start, 0);
    expectSegments(rig, start, {{8, kB}, {12, 0.0f}});
    EXPECT_EQ(posted, std::vector<std::string>{kPreviewEndedNotification});
    EXPECT_FALSE(rig.engine->isPreviewMode());
    EXPECT_EQ(rig.engine->status(), KVAudioEngine::kStatusStopped);
}

}  // namespace
}  // namespace korvane::test
