// Edits while the track plays: levels and block content are what sounds from the next boundary
// on, endings ring out, beat positions follow what is heard.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "EngineTestRig.h"
#include "model/ContentLayout.h"
#include "model/KVMixerState.h"
#include "model/NotificationNames.h"
#include "model/VXBlockTypeMapper.h"
#include "model/VXStyle.h"
#include "platform/audio/WavFileWriter.h"

namespace korvane::test {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kBeat = EngineContent::kFramesPerBeat;
constexpr float kTolerance = 2e-4f;

// The mix of a block playing `stem` with the first channel at `drums` and the second at 0.5.
float mixOf(std::uint32_t stem, float drums = 0.5f) {
    return drums * EngineContent::stemLevel(0, stem) + 0.5f * EngineContent::stemLevel(1, stem);
}

std::int64_t firstSound(const EngineRig& rig, std::int64_t from = 0) {
    for (std::int64_t i = from; i < rig.rendered(); ++i) {
        if (rig.at(i) != 0.0f) return i - 1;
    }
    return -1;
}

// The whole block from `at` (its fades apart) sounds at `level`: never a mix of two versions.
void expectBlock(const EngineRig& rig, std::int64_t at, std::int64_t beats, float level) {
    ASSERT_LE(at + beats * kBeat, rig.rendered());
    for (std::int64_t i = at + 256; i < at + beats * kBeat - 256; i += 97) {
        ASSERT_NEAR(rig.at(i), level, kTolerance) << "frame " << i - at << " of the block";
    }
}

struct LoopLevelCase {
    std::string name;
    double editBeat;  // into the first pass
};

void PrintTo(const LoopLevelCase& c, std::ostream* os) { *os << c.name; }

class LoopLevelTest : public ::testing::TestWithParam<LoopLevelCase> {};

// One block looping, its drum level set to 0.2 during pass 1: every pass after the edit plays at
// 0.2, whether the next pass was already on the players or not.
TEST_P(LoopLevelTest, EveryPassAfterTheEditKeepsTheNewLevel) {
    EngineRig rig;
    rig.load(rig.makeTrack({{8, 0}}));
    rig.engine->play();
    rig.render(EngineRig::kStartFrame + 2 * kBeat);
    const std::int64_t start = firstSound(rig);
    ASSERT_GT(start, 0);
    const auto edit = start + static_cast<std::int64_t>(GetParam().editBeat * kBeat);
    rig.render(edit - rig.rendered());
    rig.engine->setVolume(0.2, 0, true);
    rig.render(4 * 8 * kBeat);
    // Heard from the next render on, ramped.
    EXPECT_NEAR(rig.at(edit + EngineRig::kChunkFrames + 2 * PlayerNode::kRampFrames),
                mixOf(1, 0.2f), kTolerance);
    for (int pass = 1; pass < 4; ++pass) {
        SCOPED_TRACE(::testing::Message() << "pass " << pass + 1);
        expectBlock(rig, start + pass * 8 * kBeat, 8, mixOf(1, 0.2f));
    }
}

INSTANTIATE_TEST_SUITE_P(Edits, LoopLevelTest,
                         ::testing::Values(LoopLevelCase{"MidPass", 4.0},
                                           LoopLevelCase{"JustBeforeTheNextPass", 7.5}),
                         [](const auto& info) { return info.param.name; });

struct NextBlockCase {
    std::string name;
    double editBeat;  // into the first block
    bool groove;      // the groove changes; otherwise the drum level
    bool heardAtOnce;
};

void PrintTo(const NextBlockCase& c, std::ostream* os) { *os << c.name; }

class NextBlockEditTest : public ::testing::TestWithParam<NextBlockCase> {};

// The second block edited while the first plays. A level edit is heard from the second block's
// first frame whenever it is made; a groove edit made in time plays, one made too late plays
// whole the next time the block comes round, never as a mix of both.
TEST_P(NextBlockEditTest, TheNextBlockPlaysWhatWasSet) {
    const NextBlockCase& c = GetParam();
    EngineRig rig;
    auto track = rig.makeTrack({{8, 0}, {8, 0}});  // loops
    rig.load(track);
    rig.engine->play();
    rig.render(EngineRig::kStartFrame + kBeat / 2);
    const std::int64_t start = firstSound(rig);
    ASSERT_GT(start, 0);
    const auto edit = start + static_cast<std::int64_t>(c.editBeat * kBeat);
    rig.render(edit - rig.rendered());
    VXTrackItem& second = *track->trackItemAtIndex(1);
    if (c.groove) {
        second.setKey(1);  // groove B: stem 3
    } else {
        second.blockMixerState()->setLevel(0.2, 0);
    }
    rig.render(4 * 8 * kBeat);
    const float edited = c.groove ? mixOf(3) : mixOf(1, 0.2f);
    expectBlock(rig, start, 8, mixOf(1));
    {
        SCOPED_TRACE("the second block");
        expectBlock(rig, start + 8 * kBeat, 8, c.heardAtOnce ? edited : mixOf(1));
    }
    expectBlock(rig, start + 16 * kBeat, 8, mixOf(1));
    SCOPED_TRACE("the second block next time round");
    expectBlock(rig, start + 24 * kBeat, 8, edited);
}

INSTANTIATE_TEST_SUITE_P(Edits, NextBlockEditTest,
                         ::testing::Values(NextBlockCase{"LevelSixBeatsAhead", 2.0, false, true},
                                           NextBlockCase{"LevelHalfABeatAhead", 7.5, false, true},
                                           NextBlockCase{"GrooveSevenBeatsAhead", 1.0, true, true},
                                           NextBlockCase{"GrooveTooLate", 7.5, true, false}),
                         [](const auto& info) { return info.param.name; });

// Writes a stem of `beats` beats under the content's name for channel `channel` and stem index
// `index` of the 4/4 style: `level` for `loud` beats, then decaying by 60 dB every beat.
void writeRingingStem(const EngineContent& content, int channel, std::uint32_t index,
                      std::int64_t beats, std::int64_t loud, float level) {
    const fs::path path =
        *ContentLayout::stemPath(content.genre(), static_cast<std::size_t>(channel),
                                 ContentLayout::stemIndex(content.style(0), index));
    AudioBuffer audio(2, beats * kBeat);
    audio.setFrameLength(beats * kBeat);
    for (std::int64_t i = 0; i < beats * kBeat; ++i) {
        const double after = static_cast<double>(std::max<std::int64_t>(i - loud * kBeat, 0));
        const auto value =
            static_cast<float>(level * std::pow(10.0, -3.0 * after / static_cast<double>(kBeat)));
        audio.channel(0)[i] = value;
        audio.channel(1)[i] = value;
    }
    auto writer = WavFileWriter::create(path);
    ASSERT_TRUE(writer && writer->write(audio) && writer->close()) << path;
}

// The final ending of a track played once rings out past its last beat until it has decayed
// below -60 dBFS; the transport stops after that, not on the beat.
TEST(EndingTest, TheFinalEndingRingsOutBeforeTheTransportStops) {
    EngineRig rig;
    // Stem 13 (the ending): four loud beats, then a ring over the five beats left in the file.
    for (int channel = 0; channel < 2; ++channel) {
        writeRingingStem(rig.content, channel, 13, 9, 4, 0.5f);
    }
    rig.load(rig.makeTrack({{8, 0}, {4, 0, kBlockTypeEnding}}));
    rig.engine->setLoopStartBarNumber(-1);
    rig.engine->setLoopEndBarNumber(-1);
    double stoppedAt = -1.0;
    rig.notifications.addObserver(&rig, kPlaybackStoppedNotification,
                                  [&](const Notification&) { stoppedAt = rig.loop.now(); });
    rig.engine->play();
    rig.render(EngineRig::kStartFrame + 20 * kBeat + 44100);
    rig.notifications.removeObserver(&rig);
    const std::int64_t start = firstSound(rig);
    ASSERT_GT(start, 0);
    const std::int64_t lastBeat = start + 12 * kBeat;
    // Both channels at 0.5 of 0.5: the ring carries on through the ending's last beat.
    const float loud = 0.5f * 0.5f * 2.0f;
    EXPECT_NEAR(rig.at(lastBeat - 1000), loud, kTolerance);
    for (std::int64_t i = lastBeat - 256; i < lastBeat + 256; ++i) {
        ASSERT_GT(rig.at(i), 0.5f * loud) << "cut at " << i;
    }
    std::int64_t last = rig.rendered() - 1;
    while (last > 0 && rig.at(last) == 0.0f) --last;
    // 60 dB down takes most of a beat; the file holds five beats after the ending's last.
    EXPECT_GT(last, lastBeat + kBeat * 8 / 10) << "the ending was cut on its beat";
    EXPECT_LT(last, lastBeat + 2 * kBeat) << "played on after the sound had died away";
    // Where the sound ends (its last fade) it has decayed below -60 dBFS.
    for (std::int64_t i = last - 255; i <= last; ++i) ASSERT_LT(std::fabs(rig.at(i)), 0.001f) << i;
    ASSERT_GT(stoppedAt, 0.0) << "the transport did not stop";
    EXPECT_GT(stoppedAt * 44100.0, static_cast<double>(last));
    EXPECT_EQ(rig.engine->status(), KVAudioEngine::kStatusStopped);
}

// A stem that decodes shorter than the block it must fill is a content fault, named, like an
// unreadable one; playing goes on.
TEST(ContentFaultTest, AStemShorterThanItsBlockIsAFault) {
    EngineRig rig;
    const fs::path stem = *ContentLayout::stemPath(
        rig.content.genre(), 0, ContentLayout::stemIndex(rig.content.style(0), 1));
    {
        AudioBuffer half(2, 4 * kBeat);
        half.setFrameLength(4 * kBeat);
        for (std::int64_t i = 0; i < 4 * kBeat; ++i) {
            half.channel(0)[i] = half.channel(1)[i] = EngineContent::stemLevel(0, 1);
        }
        auto writer = WavFileWriter::create(stem);
        ASSERT_TRUE(writer && writer->write(half) && writer->close());
    }
    rig.load(rig.makeTrack({{8, 0}, {8, 1}}));
    rig.engine->play();
    rig.render(EngineRig::kStartFrame + 12 * kBeat);
    const auto faults = rig.engine->assets().contentFaults();
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults.front().path, stem);
    EXPECT_NE(faults.front().cause.find("cut short"), std::string::npos) << faults.front().cause;
    EXPECT_TRUE(rig.engine->isPlaying());
}

class HeardPositionTest : public ::testing::TestWithParam<double> {};

// Writes stem `index` of the 4/4 style on both channels: silence with one click, `at` frames in.
void writeClickStem(const EngineContent& content, std::uint32_t index, std::int64_t at) {
    for (int channel = 0; channel < 2; ++channel) {
        const fs::path path =
            *ContentLayout::stemPath(content.genre(), static_cast<std::size_t>(channel),
                                     ContentLayout::stemIndex(content.style(0), index));
        AudioBuffer audio(2, 8 * kBeat);
        audio.setFrameLength(8 * kBeat);
        for (int c = 0; c < 2; ++c) {
            std::fill(audio.channel(c), audio.channel(c) + 8 * kBeat, 0.0f);
            audio.channel(c)[at] = channel == 0 ? 0.9f : 0.0f;
        }
        auto writer = WavFileWriter::create(path);
        ASSERT_TRUE(writer && writer->write(audio) && writer->close()) << path;
    }
}

// At any speed the published beat position is where the music heard is: a click 2 000 frames
// into each block of an offline render sounds where the position passes that point.
TEST_P(HeardPositionTest, TheBeatPositionFollowsTheRenderedSound) {
    const double speed = GetParam();
    constexpr std::int64_t kClick = 2000;
    EngineRig rig;
    writeClickStem(rig.content, 1, kClick);
    writeClickStem(rig.content, 3, kClick);
    rig.load(rig.makeTrack({{8, 0}, {8, 1}, {8, 0}, {8, 1}}));
    rig.engine->setLoopStartBarNumber(-1);
    rig.engine->setLoopEndBarNumber(-1);
    rig.engine->setSpeedFactor(speed);
    rig.engine->play();
    // Render-time steps fall on every 882nd frame of the output: read the position there.
    struct Sample {
        std::int64_t frame;
        double beat;
    };
    std::vector<Sample> samples;
    const auto until = static_cast<std::int64_t>(EngineRig::kStartFrame + 30 * kBeat / speed);
    while (rig.rendered() < until) {
        rig.render(KVAudioEngine::kRenderStepFrames);
        samples.push_back({rig.rendered(), rig.engine->beatIndex()});
    }
    for (const double block : {8.0, 16.0, 24.0}) {
        const double beat = block + static_cast<double>(kClick) / static_cast<double>(kBeat);
        SCOPED_TRACE(::testing::Message() << "beat " << beat);
        // Where the position passes the click, between two steps.
        double published = -1.0;
        for (std::size_t i = 1; i < samples.size() && published < 0; ++i) {
            if (samples[i - 1].beat < beat && samples[i].beat >= beat) {
                const double share =
                    (beat - samples[i - 1].beat) / (samples[i].beat - samples[i - 1].beat);
                published = static_cast<double>(samples[i - 1].frame) +
                            share * static_cast<double>(samples[i].frame - samples[i - 1].frame);
            }
        }
        ASSERT_GE(published, 0.0);
        // The loudest frame within 50 ms of it: the click as rendered.
        const auto around = static_cast<std::int64_t>(published);
        std::int64_t click = -1;
        float loudest = 0.0f;
        for (std::int64_t at = around - 2205; at <= around + 2205; ++at) {
            if (std::fabs(rig.at(at)) > loudest) {
                loudest = std::fabs(rig.at(at));
                click = at;
            }
        }
        ASSERT_GT(loudest, 0.05f);
        EXPECT_NEAR(published, static_cast<double>(click), 0.005 * 44100.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Speeds, HeardPositionTest, ::testing::Values(0.8, 1.0, 1.25),
                         [](const auto& info) {
                             return "Speed" + std::to_string(std::lround(info.param * 100));
                         });

}  // namespace
}  // namespace korvane::test
