// The engine under a real-time back end and its own render-time thread, with the main thread
// changing everything it can as fast as it can. Run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "EngineTestRig.h"

namespace korvane::test {
namespace {

using namespace std::chrono_literals;

void expectOnlyCurrentSessionQueued(const KVAudioEngine& engine) {
    const std::string session = engine.sessionId();
    for (const KVScheduledAudioBlock& block : engine.scheduledBlocks()) {
        ASSERT_EQ(block.sessionId, session) << "a block of an ended session is queued";
    }
}

TEST(EngineThreadTest, HammeringTheTransportNeverQueuesAudioOfAnEndedSession) {
    EngineRig rig(AudioBackendFactory::Kind::Null);
    KVAudioEngine& engine = *rig.engine;
    const std::vector<std::shared_ptr<VXTrack>> tracks = {
        rig.makeTrack({{2, 0}, {1, 1}, {2, 0, 1}, {3, 4}}),
        rig.makeTrack({{1, 1}, {4, 0, 5}, {1, 0}})};
    rig.load(tracks[0]);
    // Blocks of one or two beats ask for their successors every few render-time steps.
    std::mt19937 random(20261213);
    // A fixed amount of work: a slow or loaded machine takes longer, never fails for it.
    constexpr int kOperations = 300;
    for (int operation = 0; operation < kOperations; ++operation) {
        const auto& track = engine.currentTrack();
        switch (random() % 8) {
            case 0:
            case 1:
                engine.play();
                break;
            case 2:
                engine.pause();
                break;
            case 3:
                engine.stop(false, false);
                break;
            case 4:
                engine.setCurrentStyle(&rig.content.style(random() % 2));
                break;
            case 5:
                engine.setCurrentTrack(tracks[random() % 2]);
                break;
            case 6:
                engine.setCurrentTrackItem(track->trackItemAtIndex(random() % 3), random() % 2);
                break;
            case 7:
                engine.setSpeedFactor(random() % 2 ? 1.0 : 1.25);
                engine.setCountIn(static_cast<int>(random() % 3));
                break;
        }
        rig.loop.advance(0.01);  // completions, delayed starts and stops, notifications
        expectOnlyCurrentSessionQueued(engine);
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 4));
    }
    engine.stop(false, false);
    // Requests still in flight on the render-time thread must come to nothing.
    for (int i = 0; i < 10; ++i) {
        std::this_thread::sleep_for(10ms);
        rig.loop.advance(0.02);
        EXPECT_TRUE(engine.scheduledBlocks().empty());
    }
}

}  // namespace
}  // namespace korvane::test
