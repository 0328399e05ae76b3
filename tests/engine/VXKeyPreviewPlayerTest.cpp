#include <gtest/gtest.h>

#include <cmath>

#include "engine/EngineTestRig.h"
#include "engine/VXKeyPreviewPlayer.h"
#include "model/NotificationNames.h"

namespace korvane::test {
namespace {

constexpr std::int64_t kBeat = EngineContent::kFramesPerBeat;

struct SoundingRun {
    std::int64_t first = -1;  // first sounding frame
    std::int64_t length = 0;  // sounding frames from there on, counted until the first silence
};

SoundingRun soundingRun(const EngineRig& rig, std::int64_t from) {
    SoundingRun run;
    for (std::int64_t i = from; i < rig.rendered(); ++i) {
        const bool sounding = std::abs(rig.at(i)) > 1e-6f;
        if (run.first < 0) {
            if (!sounding) continue;
            run.first = i;
        }
        if (!sounding) break;
        ++run.length;
    }
    return run;
}

TEST(KeyPreviewPlayerTest, PreviewWhilePlayingPlaysOnlyThatBlock) {
    EngineRig rig;
    auto track = rig.makeTrack({{8, 0}, {8, 1}, {8, 0}});
    rig.load(track);

    // The level of the second block when the track plays normally.
    rig.engine->play();
    rig.render(EngineRig::kStartFrame + 8 * kBeat + 2 * kBeat);
    const float secondBlock = rig.at(EngineRig::kStartFrame + 8 * kBeat + kBeat);
    ASSERT_NE(secondBlock, rig.at(EngineRig::kStartFrame + kBeat));
    ASSERT_TRUE(rig.engine->isPlaying());

    std::vector<std::string> posted;
    for (const char* name :
         {kPreviewEndedNotification, kPlaybackStartedNotification, kPlaybackStoppedNotification}) {
        rig.notifications.addObserver(&rig, name,
                                      [&](const Notification& n) { posted.push_back(n.name); });
    }
    VXKeyPreviewPlayer preview(*rig.engine, rig.loop);
    ASSERT_TRUE(preview.playSoundForTrackItem(track->trackItemAtIndex(1)));
    EXPECT_FALSE(rig.engine->isPlaying());
    EXPECT_TRUE(rig.engine->isPreviewMode());

    const std::int64_t requested = rig.rendered();
    rig.render(44100 + 8 * kBeat + 44100);
    rig.notifications.removeObserver(&rig);

    // Silence, then that one block (less the silent first frame of its fade-in), then silence
    // to the end.
    const SoundingRun run = soundingRun(rig, requested);
    ASSERT_GE(run.first, requested);
    EXPECT_GE(run.first - requested, 44100 / 2);
    EXPECT_GE(run.length, 8 * kBeat - 1);
    EXPECT_LE(run.length, 8 * kBeat);
    EXPECT_FLOAT_EQ(rig.at(run.first + kBeat), secondBlock);
    EXPECT_EQ(soundingRun(rig, run.first + run.length).first, -1);

    // A preview is not playback: the screens hear only that it ended.
    EXPECT_EQ(posted, std::vector<std::string>{kPreviewEndedNotification});
    EXPECT_FALSE(rig.engine->isPreviewMode());
    EXPECT_EQ(rig.engine->status(), KVAudioEngine::kStatusStopped);
}

TEST(KeyPreviewPlayerTest, NoBlockPlaysNothing) {
    EngineRig rig;
    rig.load(rig.makeTrack({{8, 0}}));
    VXKeyPreviewPlayer preview(*rig.engine, rig.loop);
    EXPECT_FALSE(preview.playSoundForTrackItem(nullptr));
    rig.render(44100);
    EXPECT_EQ(soundingRun(rig, 0).first, -1);
    EXPECT_FALSE(rig.engine->isPlaying());
}

}  // namespace
}  // namespace korvane::test
