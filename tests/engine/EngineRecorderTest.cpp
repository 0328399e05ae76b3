#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "EngineTestRig.h"
#include "engine/EngineRecorder.h"
#include "engine/SilenceTrimmer.h"
#include "model/NotificationNames.h"
#include "platform/audio/WavFileReader.h"

namespace korvane::test {
namespace {

namespace fs = std::filesystem;

// A recorder on the rig's engine, and the notices it posts.
class EngineRecorderTest : public ::testing::Test {
  protected:
    EngineRecorderTest() {
        for (const char* name :
             {kTrackRecordingCompleteNotification, kTrackRecordingCancelledNotification}) {
            rig.notifications.addObserver(
                this, name, [this](const Notification& n) { notices.push_back(n.name); },
                rig.engine.get());
        }
    }
    ~EngineRecorderTest() override { rig.notifications.removeObserver(this); }

    std::shared_ptr<VXTrack> namedTrack(const std::vector<EngineRig::Block>& blocks) {
        auto track = rig.makeTrack(blocks);
        track->setTrackName("My/Song");
        track->setTrackAuthor("A?B");
        return track;
    }

    EngineRig rig;
    EngineRecorder recorder{{*rig.engine, rig.loop, rig.notifications, rig.content.roots.temp}};
    std::vector<std::string> notices;
};

TEST_F(EngineRecorderTest, FileNamesComeFromTheCleanedNameAndAuthor) {
    rig.load(namedTrack({{8}}));
    const fs::path temp = rig.content.roots.temp;
    EXPECT_EQ(recorder.recordedFilePath(true), temp / "My_Song-A_B-TEMP.wav");
    EXPECT_EQ(recorder.recordedFilePath(false), temp / "My_Song-A_B.wav");
    EXPECT_EQ(recorder.recordedFilePathForTrack(*rig.engine->currentTrack()),
              temp / "My_Song-A_B.wav");

    VXTrack other;
    other.setTrackName("a\\b%c*d|e\"f<g>h");
    other.setTrackAuthor("");
    EXPECT_EQ(recorder.recordedFilePathForTrack(other), temp / "a_b_c_d_e_f_g_h-.wav");
}

TEST_F(EngineRecorderTest, RecordingAWholeTrackKeepsItsBlocksWithoutTheSilenceAround) {
    // Blocks of 8, 4 and 8 beats: the capture starts with the graph's start delay and ends with
    // the stop delay in silence, both trimmed away.
    rig.load(namedTrack({{8, 0}, {4, 1}, {8, 2}}));
    rig.engine->setLoopStartBarNumber(-1);
    rig.engine->setLoopEndBarNumber(-1);
    recorder.setIsRecording(true);
    EXPECT_TRUE(fs::exists(recorder.recordedFilePath(true)));
    rig.engine->play();
    rig.render(44100 * 4);

    EXPECT_FALSE(rig.engine->isPlaying());
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_EQ(notices, std::vector<std::string>{kTrackRecordingCompleteNotification});
    EXPECT_FALSE(fs::exists(recorder.recordedFilePath(true)));
    auto finished = WavFileReader::readAll(recorder.recordedFilePath(false));
    ASSERT_TRUE(finished);
    // The file is exactly the loud part of what was played: the 20 beats from the first
    // block's start (the first block starts and the last stops with its stem, unfaded).
    SilenceTrimmer heard;
    heard.scan(rig.output.channel(0), rig.output.channel(1), rig.rendered());
    const auto loud = heard.loudRange();
    ASSERT_TRUE(loud);
    EXPECT_EQ(loud->start, EngineRig::kStartFrame);
    EXPECT_EQ(loud->start + loud->frames,
              EngineRig::kStartFrame + 20 * EngineContent::kFramesPerBeat);
    // 16-bit samples can move a fade's edge across the threshold by one frame.
    EXPECT_NEAR(static_cast<double>(finished->frameLength()), static_cast<double>(loud->frames),
                2.0);
    std::int64_t start = loud->start;
    for (const std::int64_t shift : {-1, 1}) {
        if (std::fabs(finished->channel(0)[0] - rig.at(loud->start + shift)) <
            std::fabs(finished->channel(0)[0] - rig.at(start)))
            start = loud->start + shift;
    }
    EXPECT_LE(std::abs(start - loud->start), 1);
    const std::int64_t frames = finished->frameLength();
    for (std::int64_t i = 0; i < frames; ++i) {
        // Ending with the short fade.
        const float expected = rig.at(start + i) * SilenceTrimmer::endFadeGain(i, frames);
        ASSERT_NEAR(finished->channel(0)[i], expected, 1.0 / 32768) << "frame " << i;
    }
}

// The screens arm and read recording through the engine; the recorder on it does the work.
TEST_F(EngineRecorderTest, TheEngineHandsRecordingToItsRecorder) {
    auto track = namedTrack({{8}});
    rig.load(track);
    EXPECT_EQ(rig.engine->recording(), &recorder);
    rig.engine->setIsRecording(true);
    EXPECT_TRUE(recorder.isRecording());
    EXPECT_TRUE(rig.engine->isRecording());
    EXPECT_EQ(rig.engine->recordedFilePath(false), recorder.recordedFilePath(false));
    EXPECT_EQ(rig.engine->recordedFilePathForTrack(*track),
              rig.content.roots.temp / "My_Song-A_B.wav");
    rig.engine->setIsRecording(false);
    EXPECT_FALSE(rig.engine->isRecording());

    // A recorder that goes away leaves nothing dangling behind on its engine.
    auto other = rig.makeEngine();
    {
        EngineRecorder gone{{*other, rig.loop, rig.notifications, rig.content.roots.temp}};
        EXPECT_EQ(other->recording(), &gone);
    }
    EXPECT_EQ(other->recording(), nullptr);
    other->setIsRecording(true);
    EXPECT_FALSE(other->isRecording());
    EXPECT_TRUE(other->recordedFilePath(false).empty());
}

TEST_F(EngineRecorderTest, ArmingThenStoppingWithoutPlayingIsCancelled) {
    rig.load(namedTrack({{8}}));
    recorder.setIsRecording(true);
    rig.render(4410);
    rig.engine->stop(false, false);
    rig.render(44100);

    EXPECT_FALSE(recorder.isRecording());
    EXPECT_EQ(notices, std::vector<std::string>{kTrackRecordingCancelledNotification});
    EXPECT_FALSE(fs::exists(recorder.recordedFilePath(true)));
    EXPECT_FALSE(fs::exists(recorder.recordedFilePath(false)));
}

struct EndCase {
    const char* name;
    void (*end)(KVAudioEngine& engine);
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class EngineRecorderEnds : public EngineRecorderTest,
                           public ::testing::WithParamInterface<EndCase> {};

// Pausing and every stop end a recording with what was played, a quiet stop (which posts no
// notice) included.
TEST_P(EngineRecorderEnds, WithWhatWasPlayed) {
    rig.load(namedTrack({{8, 0}, {8, 1}}));
    recorder.setIsRecording(true);
    rig.engine->play();
    const std::int64_t played = 3 * EngineContent::kFramesPerBeat;
    rig.render(EngineRig::kStartFrame + played);
    GetParam().end(*rig.engine);
    rig.render(44100);

    EXPECT_FALSE(recorder.isRecording());
    EXPECT_EQ(notices, std::vector<std::string>{kTrackRecordingCompleteNotification});
    auto finished = WavFileReader::readAll(recorder.recordedFilePath(false));
    ASSERT_TRUE(finished);
    // The capture goes in whole 512-frame buffers, so the file ends within one of the end.
    EXPECT_NEAR(static_cast<double>(finished->frameLength()), static_cast<double>(played), 512);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EngineRecorderEnds,
    ::testing::Values(EndCase{"pause", [](KVAudioEngine& e) { e.pause(); }},
                      EndCase{"stop", [](KVAudioEngine& e) { e.stop(false, false); }},
                      EndCase{"quietStop", [](KVAudioEngine& e) { e.stop(true, false); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvane::test
