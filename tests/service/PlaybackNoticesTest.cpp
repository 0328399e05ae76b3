#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/EngineTestRig.h"
#include "model/ContentLayout.h"
#include "service/PlaybackNotices.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using test::EngineContent;
using test::EngineRig;

constexpr std::int64_t kBeat = EngineContent::kFramesPerBeat;

struct NoticesRig {
    EngineRig rig;
    std::vector<std::string> shown;
    PlaybackNotices notices{*rig.engine, rig.loop, rig.notifications,
                            [this](const std::string& text) { shown.push_back(text); }};

    fs::path stem(std::size_t channel, std::uint32_t file) const {
        return *ContentLayout::stemPath(rig.content.genre(), channel,
                                        ContentLayout::stemIndex(rig.content.style(0), file));
    }
    // Plays four blocks of different grooves, so every block's stems are read.
    void playThrough() {
        rig.load(rig.makeTrack({{8, 0}, {8, 1}, {8, 2}, {8, 0}}));
        rig.engine->play();
        rig.render(EngineRig::kStartFrame + 36 * kBeat);
    }
};

// A style whose sound folder is gone plays on, and the musician is told once which folder.
TEST(PlaybackNoticesTest, AMissingFolderIsToldOnceAndPlayingGoesOn) {
    NoticesRig r;
    const fs::path folder = r.stem(0, 1).parent_path();
    fs::remove_all(folder);

    r.playThrough();

    EXPECT_TRUE(r.rig.engine->isPlaying());
    ASSERT_EQ(r.shown.size(), 1u);
    EXPECT_NE(r.shown.front().find(folder.string() + " is missing"), std::string::npos)
        << r.shown.front();
    EXPECT_NE(r.shown.front().find("Playing on without them"), std::string::npos);

    // Playing the track again tells nothing new.
    r.rig.engine->stop(false, false);
    r.rig.engine->play();
    r.rig.render(12 * kBeat);
    EXPECT_EQ(r.shown.size(), 1u);
}

// One missing stem is named by its file and its cause.
TEST(PlaybackNoticesTest, AMissingFileIsNamed) {
    NoticesRig r;
    const fs::path stem = r.stem(1, 3);  // groove B's
    fs::remove(stem);

    r.playThrough();

    EXPECT_TRUE(r.rig.engine->isPlaying());
    ASSERT_EQ(r.shown.size(), 1u);
    EXPECT_NE(r.shown.front().find("Cannot play " + stem.filename().string() + " (missing)"),
              std::string::npos)
        << r.shown.front();
}

// Content in order: nothing to tell.
TEST(PlaybackNoticesTest, SoundContentTellsNothing) {
    NoticesRig r;
    r.playThrough();
    EXPECT_TRUE(r.shown.empty()) << r.shown.front();
}

}  // namespace
}  // namespace korvane
