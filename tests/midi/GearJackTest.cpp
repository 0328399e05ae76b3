// Playing with other gear on a real JACK server (jackd on its dummy driver, started here): the
// engine plays test content (600 BPM, a beat every 4 410 frames) through its JACK client while
// another client records the MIDI clock, reads the transport and plays a foot switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "JackPeer.h"
#include "engine/EngineTestRig.h"
#include "engine/KVAudioEngine.h"
#include "gear/GearLink.h"
#include "gear/GearSession.h"
#include "model/Session.h"
#include "model/VXTrack.h"
#include "model/VXTrackItem.h"
#include "platform/NotificationCenter.h"
#include "platform/ThreadRunLoop.h"
#include "platform/UserSettings.h"
#include "platform/audio/graph/JackBackend.h"
#include "platform/midi/MidiMessages.h"
#include "support/ScratchFolder.h"

namespace korvane::test {
namespace {

constexpr double kFramesPerBeat = 4410.0;  // content frames (and server frames at speed 1)
constexpr int kPeriod = 1024;

// The engine and its link to the gear, on the shared test server.
struct GearRig {
    EngineContent content;
    ThreadRunLoop loop;
    NotificationCenter notifications;
    // What the engine plays, as the app's service keeps it: the link reads the song here.
    Session session;
    std::unique_ptr<KVAudioEngine> engine;
    std::unique_ptr<GearLink> gear;
    std::string whyNot;

    GearRig(const std::string& server, const JackSyncPorts::Options& options,
            double pollSeconds = GearLink::kPollSeconds) {
        notifications.setMainRunLoop(&loop);
        KVAudioEngine::Collaborators collaborators{
            .mainLoop = loop,
            .layout = content.catalogue->layout(),
            .notifications = notifications,
            .backend = AudioBackendFactory::Kind::Jack,
        };
        collaborators.backendOptions.jackServerName = server;
        collaborators.backendOptions.log = [](const std::string& line) { ADD_FAILURE() << line; };
        engine = std::make_unique<KVAudioEngine>(std::move(collaborators));
        gear = GearLink::attach(*engine, session, loop, options, &whyNot, pollSeconds);
    }
    ~GearRig() {
        gear.reset();
        engine->stop(true, false);
        engine.reset();
    }

    std::shared_ptr<VXTrack> load(const std::vector<std::uint32_t>& blocks) {
        auto track = std::make_shared<VXTrack>();
        for (const std::uint32_t beats : blocks) {
            track->addTrackItem(std::make_shared<VXTrackItem>(0, 0, 0, beats));
        }
        session.setStyle(&content.style(0));
        session.setTrack(track);
        engine->setCurrentStyle(&content.style(0));
        engine->setCurrentTrack(track);
        return track;
    }

    // Runs the main loop until `done` holds, or `limit` seconds pass.
    bool runUntil(const std::function<bool()>& done, double limit = 10.0) {
        if (done()) return true;
        bool met = false;
        const auto quit = loop.after(limit, [this] { loop.quit(); });
        const auto poll = loop.every(0.005, [&] {
            if (done()) {
                met = true;
                loop.quit();
            }
        });
        loop.run();
        loop.cancel(quit);
        loop.cancel(poll);
        return met;
    }
    void runFor(double seconds) {
        runUntil([] { return false; }, seconds);
    }
    void play() {
        loop.async([this] { engine->play(); });
    }
};

std::vector<std::int64_t> clockFrames(const std::vector<JackPeer::Event>& events) {
    std::vector<std::int64_t> frames;
    for (const auto& e : events) {
        if (e.size == 1 && e.bytes[0] == midi::kClock) frames.push_back(e.frame);
    }
    return frames;
}

// Every message but the clock ticks, as bytes.
std::vector<std::vector<std::uint8_t>> statusMessages(const std::vector<JackPeer::Event>& events) {
    std::vector<std::vector<std::uint8_t>> out;
    for (const auto& e : events) {
        if (e.bytes[0] != midi::kClock) out.emplace_back(e.bytes.begin(), e.bytes.begin() + e.size);
    }
    return out;
}

class GearJack : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Long cycles: a loaded machine runs a --no-realtime server late less often.
        s_server = std::make_unique<JackTestServer>(kPeriod);
        if (!s_server->start(&s_whyNot)) s_server.reset();
    }
    static void TearDownTestSuite() { s_server.reset(); }
    void SetUp() override {
#if defined(__SANITIZE_THREAD__)
        GTEST_SKIP() << "libjack's threads are not instrumented; these run in the other builds";
#endif
        if (!s_server) GTEST_SKIP() << "no JACK server for this test: " << s_whyNot;
    }
    static const std::string& server() { return s_server->name(); }

    static std::unique_ptr<JackTestServer> s_server;
    static std::string s_whyNot;
};

std::unique_ptr<JackTestServer> GearJack::s_server;
std::string GearJack::s_whyNot;

TEST_F(GearJack, ClockTicksEvenlyAtTheTempoPlayedFromStartToStop) {
    for (const double speed : {1.0, 1.25}) {
        SCOPED_TRACE(speed);
        GearRig rig(server(), JackSyncPorts::Options{.clock = true});
        ASSERT_TRUE(rig.gear) << rig.whyNot;
        JackPeer peer;
        ASSERT_TRUE(peer.open(server()));
        ASSERT_TRUE(peer.connect(rig.gear->ports().clockPortName(), peer.inputName()));
        // The sound too, connected each time the client joins the graph.
        auto* jack = dynamic_cast<JackBackend*>(rig.engine->graph().backend());
        ASSERT_NE(jack, nullptr);
        jack->setConnections(std::vector<std::string>{peer.audioInputName()});
        // Two blocks of eight beats, played once (setting the track takes the client out of
        // the graph and back: the connection must survive that).
        rig.load({8, 8});
        rig.engine->setLoopStartBarNumber(-1);
        rig.engine->setLoopEndBarNumber(-1);
        rig.engine->setSpeedFactor(speed);
        bool played = false;
        rig.play();
        ASSERT_TRUE(rig.runUntil([&] {
            played = played || rig.engine->isPlaying();
            return played && rig.engine->status() == KVAudioEngine::kStatusStopped;
        }));
        rig.runFor(0.05);

        const auto events = peer.events();
        const auto status = statusMessages(events);
        ASSERT_EQ(status.size(), 2u) << ::testing::PrintToString(status);
        EXPECT_EQ(status.front(), std::vector<std::uint8_t>{midi::kStart});
        EXPECT_EQ(status.back(), std::vector<std::uint8_t>{midi::kStop});
        const auto start = std::find_if(events.begin(), events.end(),
                                        [](const auto& e) { return e.bytes[0] == midi::kStart; });
        const auto ticks = clockFrames(events);
        ASSERT_GT(ticks.size(), 100u);
        EXPECT_EQ(ticks.front(), start->frame);
        // Evenly spaced to the frame (on the frames both clients processed: a late server's
        // frame time skips ahead, the music does not).
        std::int64_t smallest = INT64_MAX;
        std::int64_t largest = 0;
        for (std::size_t i = 1; i < ticks.size(); ++i) {
            smallest = std::min(smallest, ticks[i] - ticks[i - 1]);
            largest = std::max(largest, ticks[i] - ticks[i - 1]);
        }
        EXPECT_LE(largest - smallest, 1) << smallest << " to " << largest;
        const double spacing = kFramesPerBeat / 24.0 / speed;
        EXPECT_NEAR(static_cast<double>(smallest + largest) / 2.0, spacing, 0.5);
        // 24 ticks a beat over the track's 16 beats at the tempo played, and Stop where the
        // last beat ends, not when the engine stops after it.
        const double trackFrames = 16 * kFramesPerBeat / speed;
        EXPECT_EQ(ticks.size(), 16u * 24u);
        EXPECT_NEAR(static_cast<double>(events.back().frame - start->frame), trackFrames, 2.0);
        EXPECT_EQ(rig.gear->ports().clock().reanchors(), 0u);
        // Nothing after Stop.
        EXPECT_EQ(events.back().bytes[0], midi::kStop);
        // Start comes with the first beat heard: the first frame at half the first block's level.
        const std::vector<float> sound = peer.audio();
        const auto inBlock = static_cast<std::size_t>(start->frame + trackFrames / 4);
        ASSERT_LT(inBlock, sound.size());
        const float level = std::abs(sound[inBlock]);
        ASSERT_GT(level, 0.001f);
        const auto heard = std::find_if(sound.begin(), sound.end(),
                                        [&](float s) { return std::abs(s) >= level / 2; });
        EXPECT_NEAR(static_cast<double>(heard - sound.begin()), static_cast<double>(start->frame),
                    0.005 * 44100)
            << "Start and the first beat heard apart";
    }
}

TEST_F(GearJack, AServerThatGoesAndComesBackIsToldAndPlayingGoesOnFromWhereItWas) {
    // A server of its own: this one is killed and started again under the same name.
    JackTestServer own(kPeriod);
    std::string whyNot;
    ASSERT_TRUE(own.start(&whyNot)) << whyNot;
    GearRig rig(own.name(), JackSyncPorts::Options{.clock = true});
    ASSERT_TRUE(rig.gear) << rig.whyNot;
    int lost = 0;
    int back = 0;
    rig.notifications.addObserver(&lost, KVAudioEngine::kOutputLostNotification,
                                  [&](const Notification&) { ++lost; });
    rig.notifications.addObserver(&back, KVAudioEngine::kOutputBackNotification,
                                  [&](const Notification&) { ++back; });
    rig.load({8, 8, 8, 8, 8, 8, 8, 8});
    rig.engine->setLoopStartBarNumber(-1);
    rig.engine->setLoopEndBarNumber(-1);
    rig.play();
    ASSERT_TRUE(rig.runUntil([&] { return rig.engine->beatIndex() > 12.0; }));

    own.stop();
    ASSERT_TRUE(rig.runUntil([&] { return lost == 1; })) << "the loss was not told";
    EXPECT_TRUE(rig.engine->isOutputLost());
    EXPECT_TRUE(rig.engine->isPlaying()) << "it waits to play on";
    const double beatThen = rig.engine->beatIndex();
    EXPECT_GT(beatThen, 12.0);

    ASSERT_TRUE(own.start(&whyNot)) << whyNot;
    ASSERT_TRUE(rig.runUntil([&] { return back == 1; }, 20.0)) << "the return was not told";
    EXPECT_FALSE(rig.engine->isOutputLost());
    // On from the beat it had reached, not from the top.
    double lowest = 1e9;
    ASSERT_TRUE(rig.runUntil([&] {
        const double beat = rig.engine->beatIndex();
        if (beat > 0.0) lowest = std::min(lowest, beat);
        return beat > beatThen + 4.0;
    }));
    EXPECT_GT(lowest, beatThen - 1.0);
    EXPECT_EQ(lost, 1);

    // The clock port is back on the new server and ticks there, from the song's position.
    JackPeer peer;
    ASSERT_TRUE(peer.open(own.name()));
    ASSERT_TRUE(peer.connect(rig.gear->ports().clockPortName(), peer.inputName()));
    ASSERT_TRUE(rig.runUntil([&] { return clockFrames(peer.events()).size() >= 24; }));
    rig.notifications.removeObserver(&lost);
    rig.notifications.removeObserver(&back);
}

TEST_F(GearJack, PauseResumeAndAJumpSendStopContinueAndTheSongPosition) {
    GearRig rig(server(), JackSyncPorts::Options{.clock = true});
    ASSERT_TRUE(rig.gear) << rig.whyNot;
    JackPeer peer;
    ASSERT_TRUE(peer.open(server()));
    ASSERT_TRUE(peer.connect(rig.gear->ports().clockPortName(), peer.inputName()));
    const auto track = rig.load({8, 8, 8});
    const auto ticks = [&] { return clockFrames(peer.events()).size(); };
    rig.play();
    ASSERT_TRUE(rig.runUntil([&] { return ticks() >= 48; }));
    rig.engine->pause();
    rig.runFor(0.1);
    const std::size_t paused = ticks();
    rig.runFor(0.1);
    EXPECT_EQ(ticks(), paused) << "ticks while paused";
    rig.engine->play();
    ASSERT_TRUE(rig.runUntil([&] { return ticks() >= paused + 48; }));
    // Jump to the third block: beat 16 of the track, sixteenth 64.
    rig.engine->setCurrentTrackItem(track->trackItems()[2], true);
    const std::size_t jumped = ticks();
    ASSERT_TRUE(rig.runUntil([&] { return ticks() >= jumped + 48; }));
    rig.engine->stop(false, false);
    rig.runFor(0.05);

    const auto status = statusMessages(peer.events());
    const std::vector<std::vector<std::uint8_t>> expected{{midi::kStart},
                                                          {midi::kStop},
                                                          {midi::kContinue},
                                                          {midi::kStop},
                                                          {midi::kSongPosition, 64, 0},
                                                          {midi::kContinue},
                                                          {midi::kStop}};
    EXPECT_EQ(status, expected);
}

TEST_F(GearJack, AsTimebaseMasterTheTransportRollsWithTheBarsAndBeatsPlayed) {
    GearRig rig(server(), JackSyncPorts::Options{.transport = JackSyncPorts::Transport::Master});
    ASSERT_TRUE(rig.gear) << rig.whyNot;
    JackPeer peer;
    ASSERT_TRUE(peer.open(server()));
    rig.load({8, 8});  // four bars, looped
    rig.play();
    ASSERT_TRUE(rig.runUntil([&] { return rig.engine->isPlaying(); }));
    // Six and a half bars: the loop wraps once. Meanwhile the engine's position is sampled,
    // with how many transport readings the peer had taken by then.
    std::vector<std::pair<double, std::size_t>> engineBeats;
    const auto sampling = rig.loop.every(0.01, [&] {
        if (rig.engine->isPlaying() && rig.engine->beatIndex() > 0.0) {
            engineBeats.emplace_back(rig.engine->beatIndex(), peer.transport().size());
        }
    });
    rig.runFor(2.6);
    rig.loop.cancel(sampling);
    rig.engine->pause();
    rig.runFor(0.1);
    const auto samples = peer.transport();

    std::vector<JackPeer::TransportSample> rolling;
    for (const auto& s : samples) {
        if (s.rolling && s.bbt) rolling.push_back(s);
    }
    ASSERT_GT(rolling.size(), 50u);
    EXPECT_FALSE(samples.back().rolling) << "pausing stops the transport";
    const auto& first = rolling.front();
    EXPECT_EQ(first.bar, 1);
    EXPECT_EQ(first.beat, 1);
    EXPECT_EQ(first.beatsPerBar, 4.0f);
    EXPECT_EQ(first.beatType, 4.0f);
    EXPECT_DOUBLE_EQ(first.bpm, 600.0);
    // Cycle to cycle the position moves by the cycle's beats, to the tick, except once where
    // the loop goes back to the top.
    int wraps = 0;
    for (std::size_t i = 1; i < rolling.size(); ++i) {
        const double frames =
            static_cast<double>(rolling[i].cycleFrame - rolling[i - 1].cycleFrame);
        const double moved = rolling[i].position() - rolling[i - 1].position();
        if (moved < 0) {
            ++wraps;
            EXPECT_NEAR(rolling[i].position() + 16.0 - rolling[i - 1].position(),
                        frames / kFramesPerBeat, 2.0 / 1920.0);
            continue;
        }
        EXPECT_NEAR(moved, frames / kFramesPerBeat, 2.0 / 1920.0) << "at sample " << i;
    }
    EXPECT_EQ(wraps, 1);
    // At every bar line the bar number goes up by one and the beat is the first.
    for (std::size_t i = 1; i < rolling.size(); ++i) {
        if (rolling[i].bar != rolling[i - 1].bar) {
            EXPECT_EQ(rolling[i].beat, 1);
            EXPECT_LT(rolling[i].tick, 1920 * kPeriod / 4410 + 1);
        }
    }
    // The transport follows the engine's own beat position (which the engine publishes every
    // 20 ms, so only to a fraction of a beat at this tempo).
    for (const auto& [beat, count] : engineBeats) {
        if (count == 0 || count > samples.size() || !samples[count - 1].rolling) continue;
        const double apart = std::fmod(std::abs(samples[count - 1].position() - beat), 16.0);
        EXPECT_LT(std::min(apart, 16.0 - apart), 0.75) << beat;
    }
}

TEST_F(GearJack, AFootSwitchPlaysAndPausesAfterAStopTooAndTapsTheTempo) {
    GearRig rig(server(), JackSyncPorts::Options{.control = true});
    ASSERT_TRUE(rig.gear) << rig.whyNot;
    JackPeer peer;
    ASSERT_TRUE(peer.open(server()));
    ASSERT_TRUE(peer.connect(peer.outputName(), rig.gear->ports().controlPortName()));
    rig.load({8, 8});
    const auto listening = [&] {
        return rig.engine->graph().isRunning() && peer.outputConnections() > 0;
    };
    ASSERT_TRUE(rig.runUntil(listening, 2.0));
    const auto press = [&] {
        peer.send({0xB0, 64, 127});
        peer.send({0xB0, 64, 0});
    };
    press();
    ASSERT_TRUE(rig.runUntil([&] { return rig.engine->isPlaying(); }, 2.0));
    press();
    ASSERT_TRUE(
        rig.runUntil([&] { return rig.engine->status() == KVAudioEngine::kStatusPaused; }, 2.0));
    // A stop takes the client out of the graph; the pedal must still be heard afterwards.
    rig.engine->stop(false, false);
    // Back in the graph (the link restarts it for the pedal) with the connection restored.
    ASSERT_TRUE(rig.runUntil(listening, 2.0));
    press();
    ASSERT_TRUE(rig.runUntil([&] { return rig.engine->isPlaying(); }, 2.0));

    // Four taps 3 528 frames (0.08 s) apart: 750 BPM in a 600 BPM style.
    const std::int64_t at = peer.frameTime() + 4410;
    for (int i = 0; i < 4; ++i) {
        peer.sendAt(at + i * 3528, {0x90, 65, 100});
        peer.sendAt(at + i * 3528 + 100, {0x80, 65, 0});
    }
    ASSERT_TRUE(rig.runUntil([&] { return rig.engine->speedFactor() != 1.0; }, 3.0));
    EXPECT_DOUBLE_EQ(rig.engine->speedFactor(), 1.25);
}

// The link looks at the ports only once an hour here: whatever it does comes from the process
// cycle waking it.
constexpr double kNoPoll = 3600.0;

TEST_F(GearJack, APressIsActedOnWhenItComesNotAtTheNextPoll) {
    GearRig rig(server(), JackSyncPorts::Options{.control = true}, kNoPoll);
    ASSERT_TRUE(rig.gear) << rig.whyNot;
    JackPeer peer;
    ASSERT_TRUE(peer.open(server()));
    ASSERT_TRUE(peer.connect(peer.outputName(), rig.gear->ports().controlPortName()));
    rig.load({8, 8});
    rig.gear->poll();  // back into the graph after loading: the only poll
    ASSERT_TRUE(rig.runUntil(
        [&] { return rig.engine->graph().isRunning() && peer.outputConnections() > 0; }, 2.0));
    std::vector<std::string> told;
    rig.gear->setActionReport(
        [&](ControlAction, const std::string& what) { told.push_back(what); });
    for (const auto& [bytes, status] :
         std::vector<std::pair<std::vector<std::uint8_t>, KVAudioEngine::Status>>{
             {{0xB0, 64, 127}, KVAudioEngine::kStatusPlaying},
             {{0xB0, 64, 0}, KVAudioEngine::kStatusPlaying},  // the pedal let go: nothing
             {{0xB0, 64, 100}, KVAudioEngine::kStatusPaused},
             {{0xB0, 64, 0}, KVAudioEngine::kStatusPaused},
             {{0x90, 65, 90}, KVAudioEngine::kStatusPaused},  // a tap: still paused
             {{0xB0, 64, 127}, KVAudioEngine::kStatusPlaying}}) {
        const std::size_t before = told.size();
        peer.send(bytes);
        if (bytes[0] == 0xB0 && bytes[2] < 64) {
            // A release triggers nothing; the message after it shows it was passed over.
            continue;
        }
        ASSERT_TRUE(rig.runUntil([&] { return told.size() > before; }, 2.0))
            << "no response to " << int(bytes[0]) << " " << int(bytes[1]);
        EXPECT_EQ(rig.engine->status(), status) << told.back();
    }
    EXPECT_EQ(told, (std::vector<std::string>{"playing", "paused", "tap 1", "playing"}));
    EXPECT_EQ(rig.gear->ports().droppedControls(), 0u);
}

TEST_F(GearJack, FollowingTheTransportStartsAndPausesWithIt) {
    GearRig rig(server(), JackSyncPorts::Options{.transport = JackSyncPorts::Transport::Follow});
    ASSERT_TRUE(rig.gear) << rig.whyNot;
    JackPeer peer;
    ASSERT_TRUE(peer.open(server()));
    rig.load({8, 8});
    peer.stopTransport();
    rig.runFor(0.1);
    EXPECT_FALSE(rig.engine->isPlaying());
    peer.startTransport();
    ASSERT_TRUE(rig.runUntil([&] { return rig.engine->isPlaying(); }, 2.0));
    peer.stopTransport();
    ASSERT_TRUE(
        rig.runUntil([&] { return rig.engine->status() == KVAudioEngine::kStatusPaused; }, 2.0));
}

TEST_F(GearJack, AFollowedTransportIsHeardWhenItChangesNotAtTheNextPoll) {
    JackPeer peer;
    ASSERT_TRUE(peer.open(server()));
    peer.stopTransport();
    GearRig rig(server(), JackSyncPorts::Options{.transport = JackSyncPorts::Transport::Follow},
                kNoPoll);
    ASSERT_TRUE(rig.gear) << rig.whyNot;
    rig.load({8, 8});
    rig.gear->poll();
    ASSERT_TRUE(rig.runUntil([&] { return rig.engine->graph().isRunning(); }, 2.0));
    for (int round = 0; round < 2; ++round) {
        peer.startTransport();
        ASSERT_TRUE(rig.runUntil([&] { return rig.engine->isPlaying(); }, 2.0)) << round;
        peer.stopTransport();
        ASSERT_TRUE(
            rig.runUntil([&] { return rig.engine->status() == KVAudioEngine::kStatusPaused; }, 2.0))
            << round;
    }
}

TEST_F(GearJack, MidiLearnMapsTheNextPressToTheActionAndStoresIt) {
    GearRig rig(server(), JackSyncPorts::Options{});
    rig.gear.reset();  // the session below makes the app's own link
    ScratchFolder folder;
    UserSettings settings(folder.path());
    GearSession session(*rig.engine, rig.session, rig.loop, settings);
    ASSERT_EQ(session.start(GearSettings{.control = true}), "");
    ASSERT_TRUE(session.link());
    std::vector<std::string> told;
    session.setActionReport([&](ControlAction, const std::string& what) { told.push_back(what); });
    JackPeer peer;
    ASSERT_TRUE(peer.open(server()));
    ASSERT_TRUE(peer.connect(peer.outputName(), session.link()->ports().controlPortName()));
    rig.load({8, 8});
    ASSERT_TRUE(rig.runUntil(
        [&] { return rig.engine->graph().isRunning() && peer.outputConnections() > 0; }, 2.0));

    std::optional<std::string> learned;
    ASSERT_EQ(session.learn(ControlAction::PlayPause,
                            [&](const std::string& whyNot) { learned = whyNot; }),
              "");
    peer.send({0x99, 36, 100});  // a pad on channel 10
    peer.send({0x89, 36, 0});
    ASSERT_TRUE(rig.runUntil([&] { return learned.has_value(); }, 2.0));
    EXPECT_EQ(*learned, "");
    const ControlMap::Binding expected{ControlMap::Binding::Kind::Note, 36, ControlMap::kAnyChannel,
                                       ControlAction::PlayPause};
    EXPECT_EQ(session.settings().controls.bindingFor(ControlAction::PlayPause), expected);
    EXPECT_EQ(GearSettings::load(settings).controls, session.settings().controls) << "stored";
    EXPECT_EQ(session.settings().controls.bindingFor(ControlAction::TapTempo),
              ControlMap::defaults().bindingFor(ControlAction::TapTempo));

    // The learned press did nothing else; the pedal no longer plays, the pad does.
    peer.send({0xB0, 64, 127});
    peer.send({0xB0, 64, 0});
    peer.send({0x90, 36, 90});
    ASSERT_TRUE(rig.runUntil([&] { return rig.engine->isPlaying(); }, 2.0));
    rig.runFor(0.1);
    EXPECT_EQ(told, std::vector<std::string>{"playing"});
    EXPECT_TRUE(rig.engine->isPlaying());

    // Given up before a press: the next press acts as mapped.
    std::optional<std::string> notLearned;
    ASSERT_EQ(session.learn(ControlAction::Rewind,
                            [&](const std::string& whyNot) { notLearned = whyNot; }),
              "");
    session.stopLearning();
    peer.send({0x90, 36, 90});
    ASSERT_TRUE(
        rig.runUntil([&] { return rig.engine->status() == KVAudioEngine::kStatusPaused; }, 2.0));
    EXPECT_FALSE(notLearned.has_value());
}

}  // namespace
}  // namespace korvane::test
