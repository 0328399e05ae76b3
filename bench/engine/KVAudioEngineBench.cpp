// The playback engine: reading and queueing one 8-beat block for five instrument channels, the
// metronome and the support player (cold: every file decoded; warm: from the decoded-file
// cache), and the processor time that playing one second of audio costs at speed 1.0 and 1.25
// (rendered offline, so the figure is the engine's and the graph's share of real time), and
// the worst time from a level edit to the first frame played at the new level on the real-time
// (null) back end. Figures only; nothing here fails on time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "BenchContent.h"
#include "engine/KVAudioEngine.h"
#include "model/ContentLayout.h"
#include "model/GenreCatalogue.h"
#include "model/KVMixerState.h"
#include "model/VXTrack.h"
#include "model/VXTrackItem.h"
#include "platform/NotificationCenter.h"
#include "platform/VirtualTimeRunLoop.h"
#include "platform/audio/DecodedFileCache.h"
#include "platform/audio/graph/OfflineBackend.h"

namespace korvane {
namespace {

using bench::BenchContent;
using bench::benchContent;

struct Player {
    VirtualTimeRunLoop loop;
    NotificationCenter notifications;
    DecodedFileCache files;
    std::unique_ptr<KVAudioEngine> engine;
    std::shared_ptr<VXTrack> track = std::make_shared<VXTrack>();

    Player() {
        BenchContent& c = benchContent();
        notifications.setMainRunLoop(&loop);
        engine = std::make_unique<KVAudioEngine>(KVAudioEngine::Collaborators{
            .mainLoop = loop,
            .layout = c.catalogue.layout(),
            .notifications = notifications,
            .files = &files,
            .backend = AudioBackendFactory::Kind::Offline,
            .offlineClock = [this](double seconds) { loop.advanceTo(seconds); },
        });
        track->addTrackItem(std::make_shared<VXTrackItem>(0, 0, 0, 8));
        track->addTrackItem(std::make_shared<VXTrackItem>(1, 0, 1, 8));  // a fill: cymbal next
        track->addTrackItem(std::make_shared<VXTrackItem>(1, 0, 0, 8));
        engine->setCurrentStyle(&c.style);
        engine->setCurrentTrack(track);
        engine->setCountIn(0);
    }
};

void queueOneBlock(benchmark::State& state, bool cold) {
    Player player;
    KVAudioEngine& engine = *player.engine;
    const auto item = player.track->trackItemAtIndex(2);
    // The graph is stopped, so queued buffers take their places at once.
    engine.stop(true, false);
    for (auto _ : state) {
        state.PauseTiming();
        engine.restartTrack();  // empties the queue
        if (cold) player.files.clear();
        auto data = engine.getScheduleDataForTrackItem(item);
        const std::string session = engine.sessionId();
        state.ResumeTiming();
        const bool queued = engine.scheduleAudioBlock(std::move(data), true, session, false);
        benchmark::DoNotOptimize(queued);
        state.PauseTiming();
        player.loop.runUntilIdle();  // the discarded buffers' completions
        state.ResumeTiming();
    }
}

void BM_QueueBlockCold(benchmark::State& state) { queueOneBlock(state, true); }
BENCHMARK(BM_QueueBlockCold)->Unit(benchmark::kMillisecond);

void BM_QueueBlockWarm(benchmark::State& state) { queueOneBlock(state, false); }
BENCHMARK(BM_QueueBlockWarm)->Unit(benchmark::kMillisecond);

// One iteration plays one second of audio: blocks read and queued, players mixed, the speed
// changed, 50 render-time steps, completions handled. Time per iteration / 1 s is the share
// of one core that real-time playback needs.
void BM_PlayOneSecond(benchmark::State& state) {
    Player player;
    KVAudioEngine& engine = *player.engine;
    engine.setSpeedFactor(static_cast<double>(state.range(0)) / 100.0);
    engine.play();
    auto* offline = dynamic_cast<OfflineBackend*>(engine.graph().backend());
    AudioBuffer second(2, 44100);
    offline->renderFrames(44100, nullptr);  // past the start
    for (auto _ : state) {
        second.setFrameLength(0);
        offline->renderFrames(44100, &second);
        benchmark::DoNotOptimize(second.channel(0)[100]);
    }
    state.counters["speed"] = static_cast<double>(state.range(0)) / 100.0;
}
BENCHMARK(BM_PlayOneSecond)->Arg(100)->Arg(125)->Unit(benchmark::kMillisecond);

// The longest render-time step while the block after the first, a fill, is read from cold files
// on the real-time (null) back end: the steps keep time while the reader decodes.
void BM_WorstStepWhileAFillIsReadCold(benchmark::State& state) {
    BenchContent& c = benchContent();
    double worst = 0.0;
    for (auto _ : state) {
        VirtualTimeRunLoop loop;
        NotificationCenter notifications;
        notifications.setMainRunLoop(&loop);
        DecodedFileCache files;
        auto track = std::make_shared<VXTrack>();
        track->addTrackItem(std::make_shared<VXTrackItem>(0, 0, 0, 8));
        track->addTrackItem(std::make_shared<VXTrackItem>(1, 0, 1, 8));  // the fill
        KVAudioEngine engine(KVAudioEngine::Collaborators{
            .mainLoop = loop,
            .layout = c.catalogue.layout(),
            .notifications = notifications,
            .files = &files,
            .backend = AudioBackendFactory::Kind::Null,
        });
        engine.setCurrentStyle(&c.style);
        engine.setCurrentTrack(track);
        while (!engine.readerIdle()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        files.clear();  // cold, after the warming that choosing the style started
        engine.play();
        loop.advance(0.15);
        // The fill is asked for as the first block starts; wait for its read and a few steps.
        for (int i = 0; i < 100 && (engine.beatIndex() <= 0.0 || !engine.readerIdle()); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            loop.advance(0.01);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        worst = std::max(worst, engine.longestRenderStepSeconds());
        engine.stop(true, false);
    }
    state.counters["worst_step_ms"] = worst * 1000.0;
}
BENCHMARK(BM_WorstStepWhileAFillIsReadCold)->Iterations(5)->Unit(benchmark::kMillisecond);

// A drummer changing the first channel's level of the block playing, over and over, on the
// real-time (null) back end, 40 times at uneven moments each way (a sound card adds its own
// output latency after the first frame played at the new level):
//  - mix_*: the block's mix edited in the track (as the editor does); the main thread finds it
//    at the next render-time step and hands the plan over, and the audio thread applies it at
//    its next render, which publishes the level;
//  - fader_*: the mixer's fader (`setVolume`), handed to the audio thread at once; timed until
//    the second render after the edit has played, so an upper bound by up to one period.
void BM_LevelEditToFirstSoundingFrame(benchmark::State& state) {
    BenchContent& c = benchContent();
    using Clock = std::chrono::steady_clock;
    std::vector<double> waits;
    std::vector<double> faderWaits;
    for (auto _ : state) {
        VirtualTimeRunLoop loop;
        NotificationCenter notifications;
        notifications.setMainRunLoop(&loop);
        DecodedFileCache files;
        auto track = std::make_shared<VXTrack>();
        track->addTrackItem(std::make_shared<VXTrackItem>(0, 0, 0, 8));  // loops
        KVAudioEngine engine(KVAudioEngine::Collaborators{
            .mainLoop = loop,
            .layout = c.catalogue.layout(),
            .notifications = notifications,
            .files = &files,
            .backend = AudioBackendFactory::Kind::Null,
        });
        engine.setCurrentStyle(&c.style);
        engine.setCurrentTrack(track);
        engine.setCountIn(0);
        while (!engine.readerIdle()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        engine.play();
        // Past the start delay and into the block.
        const auto begun = Clock::now();
        while (engine.beatIndex() < 1.0 && Clock::now() - begun < std::chrono::seconds(5)) {
            loop.advance(0.005);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        KVMixerState& mix = *track->trackItemAtIndex(0)->blockMixerState();
        PlayerNode& player = engine.graph().player(0);
        for (int edit = 0; edit < 80; ++edit) {
            const float level = edit % 4 < 2 ? 0.25f : 0.75f;
            const bool fader = edit % 2 == 1;
            const std::int64_t before = player.playerTime();
            const auto made = Clock::now();
            if (fader) {
                engine.setVolume(level, 0, true);
            } else {
                mix.setLevel(level, 0);
            }
            int renders = 0;
            for (std::int64_t seen = before; Clock::now() - made < std::chrono::seconds(1);) {
                if (!fader && std::fabs(player.volume() - level) <= 1e-6f) break;
                // The main thread keeps running, as in the app: an edit in the model reaches
                // the plan there.
                loop.advance(0.0);
                if (fader && player.playerTime() != seen) {
                    seen = player.playerTime();
                    if (++renders == 2) break;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
            (fader ? faderWaits : waits)
                .push_back(std::chrono::duration<double>(Clock::now() - made).count());
            // Uneven gaps, so edits fall anywhere in the steps and the device periods.
            const auto until = Clock::now() + std::chrono::milliseconds(37 + 13 * (edit % 5));
            while (Clock::now() < until) {
                loop.advance(0.005);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        engine.stop(true, false);
    }
    std::sort(waits.begin(), waits.end());
    std::sort(faderWaits.begin(), faderWaits.end());
    state.counters["mix_worst_ms"] = waits.back() * 1000.0;
    state.counters["mix_median_ms"] = waits[waits.size() / 2] * 1000.0;
    state.counters["fader_worst_ms"] = faderWaits.back() * 1000.0;
    state.counters["fader_median_ms"] = faderWaits[faderWaits.size() / 2] * 1000.0;
}
BENCHMARK(BM_LevelEditToFirstSoundingFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvane

BENCHMARK_MAIN();
