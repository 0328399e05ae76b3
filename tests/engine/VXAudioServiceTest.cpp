/*
 * Tests for VXAudioService playing WAV sounds on the offline back end, where audio is only
 * produced when a test pulls it. Each fixture writes a short stereo ramp into a scratch folder
 * that also serves as the service's resource folder, and registers a StopRecorder as listener
 * before any test plays. The fixture's render pulls one player's graph in chunks and runs the
 * virtual-time loop between them, so end-of-sound notices reach the listener as playback goes.
 * Fades are driven by advancing the virtual clock rather than by rendering, so volume and stop
 * notices can be checked at exact times.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <ostream>

#include "engine/VXAudioService.h"
#include "platform/VirtualTimeRunLoop.h"
#include "platform/audio/AudioBuffer.h"
#include "platform/audio/WavFileWriter.h"
#include "platform/audio/graph/OfflineBackend.h"
#include "support/ScratchFolder.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

// A short ramp: frame i holds (i + 1) / 1024, exact in 16-bit WAV, so any frame tells where in
// the sound the player is.
constexpr std::int64_t kSoundFrames = 882;
// The modulo makes one formula give the expected sample of a looping sound at any output frame:
// frame 882 wraps back to 1/1024. The peak, 882/1024, stays below full scale.
float rampAt(std::int64_t frame) { return static_cast<float>(frame % kSoundFrames + 1) / 1024.0f; }

void writeRamp(const fs::path& path) {
    AudioBuffer audio(2, kSoundFrames);
    audio.setFrameLength(kSoundFrames);
    for (std::int64_t i = 0; i < kSoundFrames; ++i) {
        audio.channel(0)[i] = rampAt(i);
        audio.channel(1)[i] = rampAt(i);
    }
    auto writer = WavFileWriter::create(path);
    // The && chain stops at the first failure, so a writer that failed to open is never written to
    // or closed.
    ASSERT_TRUE(writer && writer->write(audio) && writer->close());
}

// Keeps every stop notice in arrival order, so tests comparing the whole vector also catch
// duplicate or missing notices.
struct StopRecorder : VXAudioServiceListener {
    void soundDidStopPlaying(const std::string& tag) override { stopped.push_back(tag); }
    std::vector<std::string> stopped;
};

class AudioServiceTest : public ::testing::Test {
  protected:
    AudioServiceTest() {
        writeRamp(scratch.path() / "Click.wav");
        sound = scratch.path() / "Click.wav";
        audio.addListener(&listener);
    }

    // Renders `frames` of one player's output and delivers its finished buffers.
    AudioBuffer render(VXAudioPlayer& player, std::int64_t frames) {
        AudioBuffer out(2, frames);
        // The service is built with the offline kind; if the cast fails, the EXPECT fails and a
        // silent buffer is returned.
        auto* offline = dynamic_cast<OfflineBackend*>(player.graph().backend());
        EXPECT_NE(offline, nullptr);
        if (offline != nullptr) {
            for (std::int64_t done = 0; done < frames;) {
                // At most 441 frames per pull: for example, 1764 frames take four pulls, each
                // followed by a pass of the main loop.
                const std::int64_t chunk = std::min<std::int64_t>(frames - done, 441);
                const std::int64_t got = offline->renderFrames(chunk, &out);
                // A pull that yields no frames ends the loop; without this check the loop would
                // spin forever.
                if (got == 0) break;
                done += got;
                // The main queue keeps up with the audio, as it does in the application.
                loop.runUntilIdle();
            }
        }
        // Delivers notices posted after the last chunk, and is the only pass when zero frames are
        // asked for.
        loop.runUntilIdle();
        return out;
    }

    // Expects exactly one player for the tag; with several it still returns the first, and with
    // none it returns null.
    std::shared_ptr<VXAudioPlayer> only(const std::string& tag) {
        const auto found = audio.playersWithTag(tag);
        EXPECT_EQ(found.size(), 1u);
        return found.empty() ? nullptr : found.front();
    }

    ScratchFolder scratch;
    fs::path sound;
    VirtualTimeRunLoop loop;
    // Members are built in declaration order, so scratch and loop exist before the service refers
    // to them.
    VXAudioService audio{{.mainLoop = loop,
                          .resources = scratch.path(),
                          .backend = AudioBackendFactory::Kind::Offline}};
    StopRecorder listener;
};

TEST_F(AudioServiceTest, PlaysOnceAtItsVolumeThenTellsAndLetsGo) {
    // Arguments are the tag, not persistent, not looping and volume 0.5, so the first 882 frames
    // come out halved and the rest is silence.
    ASSERT_TRUE(audio.playSoundAtPath(sound, "take", false, false, 0.5));
    const auto player = only("take");
    const AudioBuffer out = render(*player, 2 * kSoundFrames);
    for (std::int64_t i = 0; i < 2 * kSoundFrames; ++i) {
        const float expected = i < kSoundFrames ? 0.5f * rampAt(i) : 0.0f;
        ASSERT_FLOAT_EQ(out.channel(0)[i], expected) << "frame " << i;
    }
    EXPECT_EQ(listener.stopped, std::vector<std::string>{"take"});
    EXPECT_FALSE(audio.tagIsPlaying("take"));
    EXPECT_TRUE(audio.players().empty());
}

TEST_F(AudioServiceTest, UntaggedSoundTellsNobody) {
    ASSERT_TRUE(audio.playSoundWithName("Click.wav"));
    render(*only(""), 2 * kSoundFrames);
    EXPECT_TRUE(listener.stopped.empty());
    EXPECT_TRUE(audio.players().empty());
}

TEST_F(AudioServiceTest, LoopRepeatsWithoutGapUntilStopped) {
    ASSERT_TRUE(audio.playSoundAtPath(sound, "loop", false, true));
    const auto player = only("loop");
    // 3087 frames is three and a half passes, so the wraps at frames 882, 1764 and 2646 are all
    // checked for gaps.
    const std::int64_t frames = 7 * kSoundFrames / 2;
    const AudioBuffer out = render(*player, frames);
    for (std::int64_t i = 0; i < frames; ++i) {
        ASSERT_FLOAT_EQ(out.channel(0)[i], rampAt(i)) << "frame " << i;
    }
    EXPECT_TRUE(listener.stopped.empty());
    EXPECT_TRUE(audio.tagIsPlaying("loop"));
    audio.stopSoundWithTag("loop", false);
    EXPECT_FALSE(audio.tagIsPlaying("loop"));
}

TEST_F(AudioServiceTest, SameTagTwiceMakesTwoPlayersAndStopEndsBoth) {
    ASSERT_TRUE(audio.playSoundAtPath(sound, "take"));
    ASSERT_TRUE(audio.playSoundAtPath(sound, "take"));
    // An empty tag is a tag of its own, counted apart from "take".
    ASSERT_TRUE(audio.playSoundAtPath(sound, ""));
    EXPECT_EQ(audio.playersWithTag("take").size(), 2u);
    EXPECT_EQ(audio.playersWithTag("").size(), 1u);
    audio.stopSoundWithTag("take", false);
    EXPECT_FALSE(audio.tagIsPlaying("take"));
    EXPECT_EQ(audio.players().size(), 1u);
    // Stopping without a fade is not the sound ending by itself.
    EXPECT_TRUE(listener.stopped.empty());
}

struct FadeCase {
    const char* name;
    bool persist;
    double volume;
};

void PrintTo(const FadeCase& c, std::ostream* os) { *os << c.name; }

class AudioFadeTest : public AudioServiceTest, public ::testing::WithParamInterface<FadeCase> {};

TEST_P(AudioFadeTest, StepsDownThenStops) {
    const FadeCase& c = GetParam();
    ASSERT_TRUE(audio.playSoundAtPath(sound, "fade", c.persist, true, c.volume));
    const auto player = only("fade");
    render(*player, kSoundFrames / 2);

    audio.stopSoundWithTag("fade", true);
    audio.stopSoundWithTag("fade", true);  // a running fade is not started again
    EXPECT_TRUE(player->isFadingOut());
    // The fade lowers the volume by 0.1 for each 0.1 s of virtual time: 0.1 s gives volume minus
    // 0.1, and 0.3 s in all gives volume minus 0.3.
    loop.advance(0.1);
    EXPECT_FLOAT_EQ(player->volume(), static_cast<float>(c.volume) - 0.1f);
    loop.advance(0.2);
    EXPECT_FLOAT_EQ(player->volume(), static_cast<float>(c.volume) - 0.3f);
    EXPECT_TRUE(listener.stopped.empty());

    // By 1.3 s in all, the fade from 1.0 or from 0.6 has reached zero.
    loop.advance(1.0);
    EXPECT_FALSE(player->isFadingOut());
    EXPECT_EQ(listener.stopped, std::vector<std::string>{"fade"});
    EXPECT_EQ(audio.tagIsPlaying("fade"), c.persist);
    if (!c.persist) return;

    // Kept, rewound and back at full volume: played again, it starts from its first frame.
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FLOAT_EQ(player->volume(), 1.0f);
    ASSERT_TRUE(audio.playSoundWithTag("fade"));
    const AudioBuffer out = render(*player, kSoundFrames);
    for (std::int64_t i = 0; i < kSoundFrames; ++i) {
        ASSERT_FLOAT_EQ(out.channel(0)[i], rampAt(i)) << "frame " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Fades, AudioFadeTest,
                         ::testing::Values(FadeCase{"Discarded", false, 1.0},
                                           FadeCase{"Persistent", true, 1.0},
                                           FadeCase{"PersistentQuiet", true, 0.6}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AudioServiceTest, PersistentPlayerStoppedStaysAndResumes) {
    ASSERT_TRUE(audio.playSoundAtPath(sound, "keep", true, false));
    const auto player = only("keep");
    // After 100 frames the player is paused rather than discarded, so the next sample played is
    // rampAt(100).
    render(*player, 100);
    audio.stopSoundWithTag("keep", false);
    EXPECT_TRUE(audio.tagIsPlaying("keep"));
    EXPECT_FALSE(player->isPlaying());

    // Paused where it stopped: it goes on from frame 100.
    ASSERT_TRUE(audio.playSoundWithTag("keep"));
    const AudioBuffer out = render(*player, 10);
    EXPECT_FLOAT_EQ(out.channel(0)[0], rampAt(100));
    // An unknown tag has no player to resume.
    EXPECT_FALSE(audio.playSoundWithTag("none"));
}

TEST_F(AudioServiceTest, RefusesWhatItCannotPlay) {
    const fs::path notAudio = scratch.path() / "Notes.wav";
    { std::ofstream(notAudio) << "not audio"; }
    fs::create_directories(scratch.path() / "sub");
    writeRamp(scratch.path() / "sub" / "Inner.wav");
    const std::string url = "file://" + sound.string();
    // No file of this literal name exists, so its success further down means the URL's escape is
    // undone before the file is opened.
    const std::string escaped = "file://" + (scratch.path() / "Cl%69ck.wav").string();

    // Refused in turn: a missing file, a .wav holding text, a folder, a name with a subfolder, a
    // name leading out of the resource folder, and a non-file URL.
    EXPECT_FALSE(audio.playSoundAtPath(scratch.path() / "Missing.wav", "x"));
    EXPECT_FALSE(audio.playSoundAtPath(notAudio, "x"));
    EXPECT_FALSE(audio.playSoundAtPath(scratch.path(), "x"));
    // Sub/Inner.wav exists and is a valid sound, yet a name containing a path is still refused.
    EXPECT_FALSE(audio.playSoundWithName("sub/Inner.wav", "x"));
    EXPECT_FALSE(audio.playSoundWithName("../Click.wav", "x"));
    EXPECT_FALSE(audio.playSoundAtUrl("http://example.invalid/Click.wav", "x"));
    EXPECT_FALSE(audio.tagIsPlaying("x"));
    EXPECT_TRUE(audio.players().empty());

    EXPECT_TRUE(audio.playSoundAtUrl(url, "url"));
    EXPECT_TRUE(audio.playSoundAtUrl(escaped, "url"));
    EXPECT_EQ(audio.playersWithTag("url").size(), 2u);
}

}  // namespace
}  // namespace korvane
