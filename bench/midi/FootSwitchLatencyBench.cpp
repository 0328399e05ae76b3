// Not a benchmark of speed: how soon a foot switch on control_in pauses and plays the engine, on
// a dummy JACK server. Another client presses the sustain pedal (CC 64) again and again while a
// looped 120 BPM track plays; each press is timed from the start of the JACK cycle that carried
// it to the moment the engine's transport changed on the main thread. The presses are spread
// over the phases of the JACK cycle by waiting a little longer each time.
//
//   korvane_footswitch_latency [--presses 50] [--period 256]
//
// Figures only; nothing here fails on time.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "GearBenchRig.h"

namespace {

using namespace korvane;

std::int64_t steadyNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void runFor(ThreadRunLoop& loop, double seconds) {
    loop.after(seconds, [&loop] { loop.quit(); });
    loop.run();
}

double percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return 0.0;
    const auto at = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(at, sorted.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
    int presses = 50;
    int period = 256;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : "0";
        if (arg == "--presses") presses = std::max(1, std::atoi(value));
        if (arg == "--period") period = std::max(16, std::atoi(value));
    }
    bench::GearBenchRig rig(period);
    if (!rig.start(JackSyncPorts::Options{.control = true})) return 1;
    ThreadRunLoop& loop = rig.loop;
    KVAudioEngine* engine = rig.engine.get();
    GearLink* gear = rig.gear.get();
    test::JackPeer& peer = rig.peer;
    // The moment the transport changed: the link reports right after playing or pausing.
    std::int64_t changedAt = 0;
    int changes = 0;
    gear->setActionReport([&](ControlAction action, const std::string&) {
        if (action != ControlAction::PlayPause) return;
        changedAt = steadyNanos();
        ++changes;
        loop.quit();
    });
    peer.connect(peer.outputName(), gear->ports().controlPortName());
    loop.async([&] { engine->play(); });
    runFor(loop, 1.0);

    const double rate = peer.sampleRate();
    std::vector<double> pressMs;
    int missed = 0;
    for (int i = 0; i < presses; ++i) {
        const int before = changes;
        const std::uint64_t sent = peer.sentCount();
        peer.send({0xB0, 64, 127});
        peer.send({0xB0, 64, 0});
        const auto giveUp = loop.after(2.0, [&loop] { loop.quit(); });
        loop.run();
        loop.cancel(giveUp);
        if (changes == before || peer.sentCount() == sent) {
            ++missed;
        } else {
            pressMs.push_back(static_cast<double>(changedAt - peer.lastSentNanos()) / 1e6);
        }
        // 0.2 s and a prime number of tenths of a millisecond more each time: the next press
        // lands at another phase of the JACK cycle.
        runFor(loop, 0.2 + 0.00037 * i);
    }
    engine->stop(false, false);
    runFor(loop, 0.1);

    std::sort(pressMs.begin(), pressMs.end());
    const double cycleMs = 1000.0 * period / rate;
    constexpr double kRenderStepMs = 20.0;
    std::printf("dummy JACK server at %.0f Hz, %d frames a cycle (%.1f ms); render step %.0f ms\n",
                rate, period, cycleMs, kRenderStepMs);
    std::printf(
        "foot switch (start of the JACK cycle carrying the press) to transport change, over %zu "
        "presses:\n  median %.2f ms, 90th percentile %.2f ms, worst %.2f ms, best %.2f ms\n",
        pressMs.size(), percentile(pressMs, 0.5), percentile(pressMs, 0.9),
        pressMs.empty() ? 0.0 : pressMs.back(), pressMs.empty() ? 0.0 : pressMs.front());
    std::printf("  goal: within one JACK cycle plus one render step, %.1f ms; %d presses missed\n",
                cycleMs + kRenderStepMs, missed);
    const auto faults = engine->playbackFaults();
    std::printf("playback faults: %lld starved frames, %lld xruns; presses dropped: %llu\n",
                static_cast<long long>(faults.starvedFrames), static_cast<long long>(faults.xruns),
                static_cast<unsigned long long>(gear->ports().droppedControls()));
    rig.gear.reset();
    rig.engine.reset();
    return 0;
}
