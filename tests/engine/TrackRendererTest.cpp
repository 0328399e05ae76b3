#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <ostream>
#include <thread>

#include "EngineTestRig.h"
#include "engine/BlockFades.h"
#include "engine/EngineRecorder.h"
#include "engine/RenderSession.h"
#include "engine/TrackRenderer.h"
#include "model/NotificationNames.h"
#include "model/VXBlockTypeMapper.h"
#include "model/VXStyle.h"
#include "platform/audio/WavFileReader.h"

namespace korvane::test {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kBeat = EngineContent::kFramesPerBeat;

struct FrameCase {
    const char* name;
    std::vector<EngineRig::Block> blocks;
    int countIn;
    double speed;
    std::int64_t expectedFrames;
    std::int64_t tolerance;  // the stretcher's edges at another speed
};

// The rendered file holds every block (and the count-in, which is loud too), nothing else. The
// rig's blocks are whole stems, which start and stop as recorded, unfaded, so nothing of them is
// trimmed with the silence.
void expectTrackLength(std::int64_t frames, std::int64_t expected, std::int64_t tolerance = 0) {
    EXPECT_LE(frames, expected + tolerance);
    EXPECT_GE(frames, expected - tolerance);
}

std::vector<FrameCase> frameCases() {
    return {
        {"twoBlocks", {{8, 0}, {8, 1}}, 0, 1.0, 16 * kBeat, 0},
        {"blocksOfMixedLengths", {{8, 0}, {4, 2}, {6, 1}, {8, 3}}, 0, 1.0, 26 * kBeat, 0},
        {"silentSpacerInside", {{8, 0}, {8, 0, kBlockTypeSpacer}, {8, 1}}, 0, 1.0, 24 * kBeat, 0},
        {"silenceInsideLongerThanTheQuietHeldBack",
         {{8, 0}, {120, 0, kBlockTypeSpacer}, {8, 1}},
         0,
         1.0,
         136 * kBeat,
         0},
        {"oneBarCountIn", {{8, 0}, {8, 1}}, 1, 1.0, (4 + 16) * kBeat, 0},
        {"twoBarCountIn", {{8, 0}}, 2, 1.0, (8 + 8) * kBeat, 0},
        {"fasterSpeed",
         {{8, 0}, {8, 1}, {8, 2}},
         0,
         1.25,
         static_cast<std::int64_t>(24 * kBeat / 1.25),
         // The stretcher smears the last fade-out, which now rings out to -60 dBFS.
         24 * kBeat / 50},
    };
}

// A rendering of `blocks` in the content's 4/4 style, finishing in its temporary folder.
RenderSession::Job jobFor(const EngineContent& content,
                          const std::vector<EngineRig::Block>& blocks) {
    auto track = std::make_shared<VXTrack>();
    for (const auto& block : blocks)
        track->addTrackItem(std::make_shared<VXTrackItem>(block.key, 0, block.type, block.beats));
    RenderSession::Job job;
    job.track = track;
    job.style = &content.style(0);
    job.tempFolder = content.roots.temp;
    return job;
}

void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

class RenderSessionFrames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(RenderSessionFrames, RenderedFileHoldsTheTrackOnce) {
    const FrameCase& c = GetParam();
    EngineContent content;
    RenderSession::Job job = jobFor(content, c.blocks);
    job.track->setTrackName("Frames");
    job.track->setTrackAuthor("Test");
    job.speedFactor = c.speed;
    job.countIn = c.countIn;
    RenderSession session(content.catalogue->layout(), nullptr, job);
    std::vector<float> progress;
    const RenderSession::Outcome outcome = session.run([&](float p) { progress.push_back(p); });

    ASSERT_TRUE(outcome.rendered);
    EXPECT_EQ(outcome.file, content.roots.temp / "Frames-Test.wav");
    EXPECT_FALSE(fs::exists(content.roots.temp / "Frames-Test-TEMP.wav"));
    auto file = WavFileReader::readAll(outcome.file);
    ASSERT_TRUE(file);
    expectTrackLength(file->frameLength(), c.expectedFrames, c.tolerance);
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderSessionFrames, ::testing::ValuesIn(frameCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RenderSession, AnEndingRingsOutAndFadesInsteadOfEndingOnACut) {
    EngineContent content;
    // Key 4 plays the ending stem. The rig's holds a constant level up to its last frame, a
    // recording that itself stops on a cut: the ring-out plays it whole, as recorded (a block
    // fades out only where it stops before its stem's end), and the rendering's own 10 ms end
    // fade takes it down from there.
    RenderSession::Job job = jobFor(content, {{8, 0}, {8, 4}});
    job.metronomeMute = false;  // the click too keeps sounding into the ending's fade
    job.outputPath = content.roots.temp / "Ending.wav";
    RenderSession session(content.catalogue->layout(), nullptr, job);
    ASSERT_TRUE(session.run().rendered);
    auto file = WavFileReader::readAll(job.outputPath);
    ASSERT_TRUE(file);
    const std::int64_t frames = file->frameLength();
    EXPECT_EQ(frames, 16 * kBeat);
    const float limit = std::pow(10.0f, -50.0f / 20.0f);
    for (int c = 0; c < file->channelCount(); ++c) {
        EXPECT_LE(std::fabs(file->channel(c)[frames - 1]), limit);
        for (std::int64_t i = frames - 441; i < frames; ++i) {
            ASSERT_LT(std::fabs(file->channel(c)[i]), std::fabs(file->channel(c)[i - 1]) + 1e-4f)
                << "the end does not fade at frame " << i;
        }
    }
}

TEST(RenderSession, StreamsToAGivenOutputFile) {
    EngineContent content;
    RenderSession::Job job = jobFor(content, {{8, 0}});
    job.outputPath = content.scratch / "out.wav";
    RenderSession session(content.catalogue->layout(), nullptr, job);
    const RenderSession::Outcome outcome = session.run();
    ASSERT_TRUE(outcome.rendered);
    EXPECT_EQ(outcome.file, job.outputPath);
    expectTrackLength(WavFileReader::readAll(job.outputPath)->frameLength(), 8 * kBeat);
    EXPECT_FALSE(fs::exists(content.scratch / "out.wav.part.wav"));
    EXPECT_FALSE(fs::exists(content.roots.temp));
}

struct JoinCase {
    const char* name;
    std::vector<EngineRig::Block> blocks;
    std::int64_t joinBeat;
    bool fadesOutBefore;  // the first block stops before its stem's end
    bool fadesInAfter;    // the second block starts after its stem's start
};

void PrintTo(const JoinCase& c, std::ostream* os) { *os << c.name; }

class RenderSessionJoins : public ::testing::TestWithParam<JoinCase> {};

// A block fades only where it cuts into its recording: one that starts where its stem starts
// keeps its first hit whole, one that stops where its stem stops keeps its last frame.
TEST_P(RenderSessionJoins, FadeOnlyWhereABlockCutsItsStem) {
    const JoinCase& c = GetParam();
    EngineContent content;
    RenderSession::Job job = jobFor(content, c.blocks);
    job.track->mixerState().setMute(true, 2);  // the metronome is cut from a file of its own
    RenderSession session(content.catalogue->layout(), nullptr, job);
    ASSERT_TRUE(session.run().rendered);
    auto file = WavFileReader::readAll(content.roots.temp / "-.wav");
    ASSERT_TRUE(file);
    const auto at = [&](std::int64_t frame) { return file->channel(0)[frame]; };
    const std::int64_t join = c.joinBeat * kBeat;
    const float first = at(join / 2);
    const float second = at(join + 2 * kBeat);
    ASSERT_GT(first, 0.01f);
    ASSERT_GT(second, 0.01f);
    constexpr float kTolerance = 1e-4f;  // 16-bit file

    EXPECT_NEAR(at(0), first, kTolerance) << "the track's first hit is whole";
    EXPECT_NEAR(at(join - 1), c.fadesOutBefore ? first / kBlockFadeFrames : first, kTolerance);
    EXPECT_NEAR(at(join), c.fadesInAfter ? 0.0f : second, kTolerance);
    EXPECT_NEAR(at(join + kBlockFadeFrames / 2), c.fadesInAfter ? second / 2 : second, kTolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderSessionJoins,
    ::testing::Values(JoinCase{"wholeBlocks", {{8, 0}, {8, 1}}, 8, false, false},
                      JoinCase{"shortBlockStopsMidStem", {{4, 0}, {8, 1}}, 4, true, false},
                      JoinCase{
                          "fillStartsMidStem", {{8, 0}, {4, 0, kBlockTypeFillA}}, 8, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct MixingCase {
    const char* name;
    bool blockLevelMixing;
    double speed;
};

void PrintTo(const MixingCase& c, std::ostream* os) { *os << c.name; }

class RenderSessionMixing : public ::testing::TestWithParam<MixingCase> {};

// The second block's own levels (drums up, percussion off) are what a rendering with block-level
// mixing captures; without it the track's levels (0.5 each) play throughout.
TEST_P(RenderSessionMixing, CapturesTheLevelsInForce) {
    const MixingCase& c = GetParam();
    EngineContent content;
    RenderSession::Job job = jobFor(content, {{8, 0}, {8, 1}});
    KVMixerState& second = *job.track->trackItemAtIndex(1)->blockMixerState();
    second.setLevel(1.0, 0);
    second.setLevel(0.0, 1);
    job.track->mixerState().setMute(true, 2);  // the metronome, which would drown the levels
    job.blockLevelMixing = c.blockLevelMixing;
    job.speedFactor = c.speed;
    RenderSession session(content.catalogue->layout(), nullptr, job);
    ASSERT_TRUE(session.run().rendered);
    auto file = WavFileReader::readAll(content.roots.temp / "-.wav");
    ASSERT_TRUE(file);

    const auto levelAt = [&](double beat) {
        const auto frame = static_cast<std::int64_t>(beat * kBeat / c.speed);
        return file->channel(0)[frame];
    };
    const float grooveA = 0.5f * (EngineContent::stemLevel(0, 1) + EngineContent::stemLevel(1, 1));
    const float grooveB =
        c.blockLevelMixing
            ? EngineContent::stemLevel(0, 3)
            : 0.5f * (EngineContent::stemLevel(0, 3) + EngineContent::stemLevel(1, 3));
    // 16-bit file; at another speed the stretcher adds a little ripple.
    const float tolerance = c.speed == 1.0 ? 1e-4f : 0.01f;
    EXPECT_NEAR(levelAt(4.0), grooveA, tolerance);
    EXPECT_NEAR(levelAt(12.0), grooveB, tolerance);
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderSessionMixing,
                         ::testing::Values(MixingCase{"blockLevels", true, 1.0},
                                           MixingCase{"trackLevels", false, 1.0},
                                           MixingCase{"blockLevelsFaster", true, 1.25},
                                           MixingCase{"trackLevelsFaster", false, 1.25}),
                         [](const auto& info) { return std::string(info.param.name); });

// The click stands far above the mix of the stems (0.875 against at most 0.22 at level 0.5).
bool holdsClick(const fs::path& file) {
    const auto audio = WavFileReader::readAll(file);
    if (!audio) return false;
    for (std::int64_t i = 0; i < audio->frameLength(); ++i) {
        if (std::fabs(audio->channel(0)[i]) > 0.5f) return true;
    }
    return false;
}

struct ClickCase {
    const char* name;
    bool usersEngineMute;
    bool jobMute;
};

void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }

class RenderSessionClick : public ::testing::TestWithParam<ClickCase> {};

// The user's engine, running beside the rendering, and the track's own mix both say the
// opposite of the job; the rendering hears the job and leaves the user's engine alone.
TEST_P(RenderSessionClick, HearsTheJobsClickAlone) {
    const ClickCase& c = GetParam();
    EngineRig users;
    users.load(users.makeTrack({{8, 0}}));
    users.engine->setIsMetronomeMute(c.usersEngineMute);
    RenderSession::Job job = jobFor(users.content, {{8, 0}, {8, 1}});
    job.metronomeMute = c.jobMute;
    job.cymbalMute = true;
    job.track->mixerState().setMute(!c.jobMute, 2);
    job.outputPath = users.content.scratch / "click.wav";
    {
        RenderSession session(users.content.catalogue->layout(), nullptr, job);
        ASSERT_TRUE(session.run().rendered);
    }
    EXPECT_EQ(holdsClick(job.outputPath), !c.jobMute);
    EXPECT_EQ(users.engine->isMetronomeMute(), c.usersEngineMute);
    EXPECT_EQ(users.engine->click(), (ClickChannel{2, c.usersEngineMute}));
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderSessionClick,
                         ::testing::Values(ClickCase{"usersClickOnJobOff", false, true},
                                           ClickCase{"usersClickOffJobOn", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The offline rendering writes the file that recording the same track as it plays in real time
// (on the sound-card-less back end, with its own render-time thread) writes.
TEST(RenderSession, GivesTheFileOfARealTimeRecording) {
    using namespace std::chrono_literals;
    const std::vector<EngineRig::Block> blocks = {{8, 0}, {4, 2}, {8, 1}};
    EngineRig live(AudioBackendFactory::Kind::Null);
    live.load(live.makeTrack(blocks));
    live.engine->setLoopStartBarNumber(-1);
    live.engine->setLoopEndBarNumber(-1);
    EngineRecorder recorder{{*live.engine, live.loop, live.notifications, live.content.roots.temp}};
    bool finished = false;
    recorder.setFinishedHandler([&](bool) { finished = true; });
    recorder.setIsRecording(true);
    live.engine->play();
    const auto started = std::chrono::steady_clock::now();
    while (!finished && std::chrono::steady_clock::now() - started < 30s) {
        std::this_thread::sleep_for(5ms);
        live.loop.advanceTo(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    }
    ASSERT_TRUE(finished);
    const auto recorded = WavFileReader::readAll(recorder.recordedFilePath(false));
    ASSERT_TRUE(recorded);

    RenderSession session(live.content.catalogue->layout(), nullptr, jobFor(live.content, blocks));
    const RenderSession::Outcome outcome = session.run();
    ASSERT_TRUE(outcome.rendered);
    const auto rendered = WavFileReader::readAll(outcome.file);
    ASSERT_TRUE(rendered);
    ASSERT_EQ(rendered->frameLength(), recorded->frameLength());
    for (int c = 0; c < 2; ++c) {
        for (std::int64_t i = 0; i < rendered->frameLength(); ++i)
            ASSERT_EQ(rendered->channel(c)[i], recorded->channel(c)[i]) << "frame " << i;
    }
}

// The user's engine is stopped and otherwise left as it was; the rendering runs on a worker
// thread and ends with the notice on the main queue.
TEST(TrackRendererThread, RendersOnAWorkerAndLeavesTheUsersEngineAsItWas) {
    EngineRig rig;
    auto users = rig.makeTrack({{8, 0}, {8, 1}, {8, 2}, {8, 3}});
    rig.load(users);
    rig.engine->setLoopStartBarNumber(1);
    rig.engine->setLoopEndBarNumber(3);
    rig.engine->setSpeedFactor(1.25);
    rig.engine->setUsesBlockLevelMixing(false);
    rig.engine->play();
    rig.render(EngineRig::kStartFrame + 4410);
    ASSERT_TRUE(rig.engine->isPlaying());

    TrackRenderer renderer({*rig.engine, rig.loop, rig.notifications,
                            rig.content.catalogue->layout(), rig.content.roots.temp});
    int finishedNotices = 0;
    rig.notifications.addObserver(
        &renderer, kRenderingFinishedNotification, [&](const Notification&) { ++finishedNotices; },
        rig.engine.get());
    float lastProgress = -1.0f;
    renderer.setProgressHandler([&](float p) { lastProgress = p; });

    const ClickChannel usersClick = rig.engine->click();
    auto other = rig.makeTrack({{8, 4}, {8, 5}});
    other->setTrackName("My/Song");
    other->setTrackAuthor("A?B");
    ASSERT_TRUE(renderer.renderTrack(*other, &rig.content.style(0), true, 1.0));
    EXPECT_FALSE(renderer.renderTrack(*other, &rig.content.style(0), true, 1.0))
        << "a second request while one runs is ignored";
    EXPECT_FALSE(rig.engine->isPlaying());

    while (renderer.isRendering()) {
        rig.loop.runUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    rig.loop.runUntilIdle();
    rig.notifications.removeObserver(&renderer);

    EXPECT_EQ(finishedNotices, 1);
    EXPECT_EQ(lastProgress, 1.0f);
    const fs::path file = rig.content.roots.temp / "My_Song-A_B.wav";
    ASSERT_EQ(renderer.renderedFile(), file);
    EXPECT_EQ(renderer.recordedFilePathForTrack(*other), file);
    expectTrackLength(WavFileReader::readAll(file)->frameLength(), 16 * kBeat);

    EXPECT_EQ(rig.engine->currentTrack(), users);
    EXPECT_EQ(rig.engine->currentStyle(), &rig.content.style(0));
    EXPECT_EQ(rig.engine->loopStartBarNumber(), 1);
    EXPECT_EQ(rig.engine->loopEndBarNumber(), 3);
    EXPECT_EQ(rig.engine->speedFactor(), 1.25);
    EXPECT_FALSE(rig.engine->usesBlockLevelMixing());
    EXPECT_EQ(rig.engine->click(), usersClick);
}

struct CarriedClickCase {
    const char* name;
    std::size_t usersStyle;  // the style the user's engine plays; the rendering is in style 0
    bool clickHeard;
};

void PrintTo(const CarriedClickCase& c, std::ostream* os) { *os << c.name; }

class TrackRendererThreadClick : public ::testing::TestWithParam<CarriedClickCase> {};

// The user's click (on) carries over to a rendering in the style the user plays and is muted in
// another style; the rendered track keeps the mixes it had (its click saved off), whatever the
// user's engine says.
TEST_P(TrackRendererThreadClick, FollowsTheUsersClickOnlyInTheirStyle) {
    const CarriedClickCase& c = GetParam();
    EngineRig rig;
    const VXStyle& usersStyle = rig.content.style(c.usersStyle);
    rig.engine->setCurrentStyle(&usersStyle);
    rig.engine->setCurrentTrack(rig.makeTrack({{usersStyle.beatCount(), 0}}));
    rig.engine->setIsMetronomeMute(false);
    rig.engine->setIsCymbalMute(true);

    auto other = rig.makeTrack({{8, 0}, {8, 1}});
    other->mixerState().setMute(true, 2);
    for (const auto& item : other->trackItems()) item->blockMixerState()->setMute(true, 2);
    TrackRenderer renderer({*rig.engine, rig.loop, rig.notifications,
                            rig.content.catalogue->layout(), rig.content.roots.temp});
    ASSERT_TRUE(renderer.renderTrack(*other, &rig.content.style(0), true, 1.0));
    while (renderer.isRendering()) {
        rig.loop.runUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    rig.loop.runUntilIdle();

    ASSERT_TRUE(renderer.renderedFile());
    EXPECT_EQ(holdsClick(*renderer.renderedFile()), c.clickHeard);
    EXPECT_FALSE(rig.engine->isMetronomeMute());
    EXPECT_TRUE(other->mixerState().mixerChannelStates()[2].mute());
    for (const auto& item : other->trackItems())
        EXPECT_TRUE(item->blockMixerState()->mixerChannelStates()[2].mute());
}

INSTANTIATE_TEST_SUITE_P(Cases, TrackRendererThreadClick,
                         ::testing::Values(CarriedClickCase{"sameStyle", 0, true},
                                           CarriedClickCase{"otherStyle", 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvane::test
