// The engine under a real-time back end and its own render-time thread, with the main thread
// changing everything it can as fast as it can. Run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>

#include "EngineTestRig.h"
#include "model/NotificationNames.h"

namespace korvane::test {
namespace {

// A sanitizer slows the reads several times over, so the margins a real-time run keeps do not
// hold there: the scenarios still run (for the threads), without the timing expectations.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kRealTimeMargins = false;
#else
constexpr bool kRealTimeMargins = true;
#endif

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

constexpr std::int64_t kBeat = EngineContent::kFramesPerBeat;

// Lets block reads through, except the one with the given number, which waits for `release`.
class ReadGate {
  public:
    explicit ReadGate(int held) : m_held(held) {}
    void pass() {
        std::unique_lock lock(m_mutex);
        if (++m_reads != m_held) return;
        m_holding = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_released; });
        m_passedHeld = true;
    }
    int reads() {
        std::lock_guard lock(m_mutex);
        return m_reads;
    }
    // The held read went on.
    bool passedHeld() {
        std::lock_guard lock(m_mutex);
        return m_passedHeld;
    }
    bool holding() {
        std::lock_guard lock(m_mutex);
        return m_holding;
    }
    void release() {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

  private:
    const int m_held;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_reads = 0;
    bool m_holding = false;
    bool m_released = false;
    bool m_passedHeld = false;
};

// The graph's output by output frame, from the time-pitch tap.
class OutputCapture {
  public:
    explicit OutputCapture(KVAudioEngine& engine) : m_engine(engine), m_left(44100 * 8, 0.0f) {
        engine.graph().timePitch().installTap([this](const AudioBuffer& buffer, AudioTime time) {
            std::lock_guard lock(m_mutex);
            for (std::int64_t i = 0; i < buffer.frameLength(); ++i) {
                const std::int64_t at = time.sampleTime + i;
                if (at >= 0 && at < static_cast<std::int64_t>(m_left.size())) {
                    m_left[static_cast<std::size_t>(at)] = buffer.channel(0)[i];
                }
            }
        });
    }
    ~OutputCapture() { m_engine.graph().timePitch().removeTap(); }
    std::vector<float> left() {
        std::lock_guard lock(m_mutex);
        return m_left;
    }

  private:
    KVAudioEngine& m_engine;
    std::mutex m_mutex;
    std::vector<float> m_left;
};

// Real time passes while the virtual-time main loop keeps up with it in steps.
void playFor(EngineRig& rig, std::chrono::milliseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(20ms);
        rig.loop.advance(0.02);
    }
}

TEST(EngineThreadTest, ColdFilesAndAStalledMainThreadLeaveNoBlockLate) {
    EngineRig rig(AudioBackendFactory::Kind::Null);
    KVAudioEngine& engine = *rig.engine;
    // Every block a different file, read for the first time while the one before plays.
    rig.load(rig.makeTrack({{8, 0}, {8, 1}, {8, 4}, {8, 5}}));
    engine.setLoopStartBarNumber(-1);
    engine.setLoopEndBarNumber(-1);
    engine.play();
    rig.loop.advance(0.15);              // the delayed start
    std::this_thread::sleep_for(300ms);  // the main thread stalls
    playFor(rig, 1500ms);
    EXPECT_GE(engine.beatIndex(), 8.0) << "still in the first block";
    const KVAudioEngine::PlaybackFaults faults = engine.playbackFaults();
    if (kRealTimeMargins) {
        EXPECT_EQ(faults.starvedFrames, 0);
        EXPECT_EQ(faults.lateBlocks, 0);
    }
    engine.stop(false, false);
}

// Blocks of one beat (50 ms at double speed) in many grooves and fills, played straight after
// loading: every block must be read in time although the cache is still being warmed.
TEST(EngineThreadTest, OneBeatBlocksAtDoubleSpeedRightAfterLoadingNeverStarve) {
    EngineRig rig(AudioBackendFactory::Kind::Null);
    KVAudioEngine& engine = *rig.engine;
    std::vector<EngineRig::Block> blocks;
    for (int i = 0; i < 40; ++i) {
        blocks.push_back({1, i % 4, i % 5 == 4 ? 1 + (i / 5) % 3 : 0});
    }
    rig.load(rig.makeTrack(blocks));
    engine.setLoopStartBarNumber(-1);
    engine.setLoopEndBarNumber(-1);
    engine.setSpeedFactor(2.0);
    engine.play();
    rig.loop.advance(0.15);
    playFor(rig, 2500ms);
    const KVAudioEngine::PlaybackFaults faults = engine.playbackFaults();
    if (kRealTimeMargins) {
        EXPECT_EQ(faults.starvedFrames, 0);
        EXPECT_EQ(faults.lateBlocks, 0);
    }
    engine.stop(false, false);
}

TEST(EngineThreadTest, AReadHeldBackStaysOnTheGridWhileTheThreadsCarryOn) {
    // The second read is the second block's, asked for as the first block starts.
    ReadGate gate(2);
    EngineRig rig(AudioBackendFactory::Kind::Null, [&gate] { gate.pass(); });
    KVAudioEngine& engine = *rig.engine;
    auto track = rig.makeTrack({{8, 0}, {8, 1}, {8, 0}});
    rig.load(track);
    engine.setLoopStartBarNumber(-1);
    engine.setLoopEndBarNumber(-1);
    int faultNotices = 0;
    int powerReports = 0;
    rig.notifications.addObserver(&rig, KVAudioEngine::kPlaybackFaultNotification,
                                  [&](const Notification&) { ++faultNotices; });
    rig.notifications.addObserver(&rig, kChannelPowerNotification,
                                  [&](const Notification&) { ++powerReports; });
    OutputCapture capture(engine);
    engine.play();
    rig.loop.advance(0.15);
    // Held past the second block's start (0.8 s in): the main thread and the render-time loop
    // carry on meanwhile.
    playFor(rig, 1100ms);
    ASSERT_TRUE(gate.holding());
    const int reportsBefore = powerReports;
    playFor(rig, 200ms);
    EXPECT_GT(powerReports, reportsBefore) << "the render-time loop waited for the read";
    EXPECT_FALSE(engine.scheduledBlocks().empty());
    gate.release();
    playFor(rig, 1600ms);
    rig.notifications.removeObserver(&rig);

    const KVAudioEngine::PlaybackFaults faults = engine.playbackFaults();
    EXPECT_GT(faults.starvedFrames, 0);
    EXPECT_EQ(faults.lateBlocks, 1);
    EXPECT_GE(faultNotices, 1);
    // The third block starts exactly 16 beats after the first: the late block was entered at
    // its offset, not started late, and all of its channels started together.
    const std::vector<float> out = capture.left();
    // The first block starts whole, with its stem: at its first sound.
    std::int64_t start = -1;
    for (std::size_t i = 0; i < out.size() && start < 0; ++i) {
        if (out[i] != 0.0f) start = static_cast<std::int64_t>(i);
    }
    ASSERT_GT(start, 0);
    const float kA = 0.5f * (EngineContent::stemLevel(0, 1) + EngineContent::stemLevel(1, 1));
    const float kB = 0.5f * (EngineContent::stemLevel(0, 3) + EngineContent::stemLevel(1, 3));
    const std::int64_t third = start + 16 * kBeat;
    ASSERT_LT(third + 8 * kBeat, static_cast<std::int64_t>(out.size()));
    EXPECT_NEAR(out[static_cast<std::size_t>(third - 300)], kB, 2e-4f);
    // Whole, as its stem starts.
    EXPECT_NEAR(out[static_cast<std::size_t>(third)], kA, 2e-4f);
    EXPECT_NEAR(out[static_cast<std::size_t>(third + 1)], kA, 2e-4f);
    EXPECT_NEAR(out[static_cast<std::size_t>(third + 256)], kA, 2e-4f);
    // The part of the second block that should already have sounded is silence.
    EXPECT_EQ(out[static_cast<std::size_t>(start + 8 * kBeat + 300)], 0.0f);
    engine.stop(false, false);
}

TEST(EngineThreadTest, StoppingTheThreadsWaitsForTheReadUnderWayAndDropsTheRest) {
    // The owner of the content and styles the reads use destroys them once this returns.
    ReadGate gate(2);
    EngineRig rig(AudioBackendFactory::Kind::Null, [&gate] { gate.pass(); });
    KVAudioEngine& engine = *rig.engine;
    rig.load(rig.makeTrack({{8, 0}, {8, 1}, {8, 0}}));
    engine.play();
    rig.loop.advance(0.15);
    playFor(rig, 1100ms);
    ASSERT_TRUE(gate.holding());
    // Let the held read go only once the main thread may be waiting for it.
    std::thread releaser([&gate] {
        std::this_thread::sleep_for(50ms);
        gate.release();
    });
    engine.stopThreads();
    EXPECT_TRUE(gate.passedHeld()) << "returned while a read was still under way";
    releaser.join();
    const int reads = gate.reads();
    engine.setCurrentTrack(rig.makeTrack({{4, 1}, {4, 0}}));
    playFor(rig, 200ms);
    EXPECT_EQ(gate.reads(), reads) << "a read ran after the threads were stopped";
    engine.stop(false, false);
}

}  // namespace
}  // namespace korvane::test
