// Not a benchmark of speed: how evenly the MIDI clock ticks and how exact the JACK transport's
// bars are, on a dummy JACK server. The engine plays a looped 120 BPM track of five AAC channels
// at the given speed while another client records clock_out and reads the transport every
// cycle. (The foot switch's delay: korvane_footswitch_latency.)
//
//   korvane_clock_jitter [--seconds 300] [--speed 1.25] [--period 256] [--freewheel]
//
// --freewheel runs the server's cycles back to back once playback has started (JACK's
// freewheel mode: no deadline, so no xrun on a loaded machine) until that much audio has been
// processed; without it the run is in real time. Figures only; nothing here fails on time.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "GearBenchRig.h"
#include "platform/midi/MidiMessages.h"

namespace {

using namespace korvane;

struct Settings {
    double seconds = 300.0;
    double speed = 1.25;
    int period = 256;
    bool freewheel = false;
};

void runFor(ThreadRunLoop& loop, double seconds) {
    loop.after(seconds, [&loop] { loop.quit(); });
    loop.run();
}

}  // namespace

int main(int argc, char** argv) {
    Settings s;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : "0";
        if (arg == "--seconds") s.seconds = std::atof(value);
        if (arg == "--speed") s.speed = std::atof(value);
        if (arg == "--period") s.period = std::atoi(value);
        if (arg == "--freewheel") s.freewheel = true;
    }
    bench::GearBenchRig rig(s.period);
    if (!rig.start({.clock = true, .transport = JackSyncPorts::Transport::Master})) return 1;
    ThreadRunLoop& loop = rig.loop;
    KVAudioEngine* engine = rig.engine.get();
    GearLink* gear = rig.gear.get();
    test::JackPeer& peer = rig.peer;
    peer.connect(gear->ports().clockPortName(), peer.inputName());
    engine->setSpeedFactor(s.speed);
    const double rate = peer.sampleRate();
    std::printf(
        "dummy JACK server at %.0f Hz, %d frames a cycle, %s; 120 BPM x %.2f for %.0f s "
        "of audio\n",
        rate, s.period, s.freewheel ? "freewheeling" : "real time", s.speed, s.seconds);
    loop.async([&] { engine->play(); });
    runFor(loop, 1.0);
    const std::int64_t until =
        peer.processedFrames() + static_cast<std::int64_t>((s.seconds - 1.0) * rate);
    if (s.freewheel) peer.setFreewheel(true);
    const auto began = std::chrono::steady_clock::now();
    const auto watch = loop.every(0.01, [&] {
        if (peer.processedFrames() >= until) loop.quit();
    });
    loop.run();
    loop.cancel(watch);
    if (s.freewheel) peer.setFreewheel(false);
    std::printf(
        "  the audio took %.1f s\n",
        1.0 + std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());

    engine->stop(false, false);
    runFor(loop, 0.1);

    // Clock: spacing of every tick between the first Start and the first Stop.
    const auto events = peer.events();
    std::vector<std::int64_t> ticks;
    bool started = false;
    for (const auto& e : events) {
        if (e.bytes[0] == midi::kStart) started = true;
        if (e.bytes[0] == midi::kStop && started) break;
        if (started && e.bytes[0] == midi::kClock) ticks.push_back(e.frame);
    }
    const double ideal = 22050.0 / 24.0 / s.speed * (rate / 44100.0);
    const auto skips = peer.skips();
    std::map<std::int64_t, std::int64_t> spacings;
    std::int64_t acrossSkips = 0;
    double worstFromLine = 0.0;
    std::size_t lineStart = 0;
    for (std::size_t i = 1; i < ticks.size(); ++i) {
        // A stretch ends where the clock was laid again (a stop or an xrun that cost a client
        // a cycle).
        if (std::abs(static_cast<double>(ticks[i] - ticks[i - 1]) - ideal) > 2.0) {
            ++acrossSkips;
            lineStart = i;
        }
        ++spacings[ticks[i] - ticks[i - 1]];
        const double line =
            static_cast<double>(ticks[lineStart]) + static_cast<double>(i - lineStart) * ideal;
        worstFromLine = std::max(worstFromLine, std::abs(static_cast<double>(ticks[i]) - line));
    }
    std::printf(
        "MIDI clock: %zu ticks over %.1f s of audio; ideal spacing %.4f frames\n", ticks.size(),
        ticks.empty() ? 0.0 : static_cast<double>(ticks.back() - ticks.front()) / rate, ideal);
    for (const auto& [spacing, count] : spacings) {
        std::printf("  spacing %lld frames: %lld times\n", static_cast<long long>(spacing),
                    static_cast<long long>(count));
    }
    const std::int64_t jitter =
        spacings.empty() ? 0 : spacings.rbegin()->first - spacings.begin()->first;
    std::printf(
        "  jitter (largest - smallest spacing): %lld frames; farthest from the ideal "
        "line: %.2f frames\n",
        static_cast<long long>(jitter), worstFromLine);
    std::printf(
        "  server skips (xruns) during the run: %zu; tick spacings across them: %lld; "
        "clock re-anchored %llu times\n",
        skips.size(), static_cast<long long>(acrossSkips),
        static_cast<unsigned long long>(gear->ports().clock().reanchors()));

    // Transport: cycle to cycle the BBT position moves by exactly the cycle's beats, except at
    // the loop wrap; at every bar line the beat is the first.
    const auto samples = peer.transport();
    const double beatsPerFrame = 120.0 * s.speed / 60.0 / rate;
    int barLines = 0;
    int barLineFaults = 0;
    int wraps = 0;
    double worstTicks = 0.0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        const auto& a = samples[i - 1];
        const auto& b = samples[i];
        if (!a.rolling || !b.rolling || !a.bbt || !b.bbt) continue;
        const double expected = static_cast<double>(b.cycleFrame - a.cycleFrame) * beatsPerFrame;
        double moved = b.position() - a.position();
        if (moved < 0) {
            ++wraps;
            moved += 24.0;  // the three-block loop
        }
        worstTicks = std::max(worstTicks, std::abs(moved - expected) * 1920.0);
        if (b.bar != a.bar) {
            ++barLines;
            const double into = b.position() - std::floor(b.position() / 4.0) * 4.0;
            if (b.beat != 1 || std::abs(into - (b.cycleFrame - a.cycleFrame) * beatsPerFrame) >
                                   (b.cycleFrame - a.cycleFrame) * beatsPerFrame)
                ++barLineFaults;
        }
    }
    std::printf(
        "JACK transport: %d bar lines, %d not on beat 1; %d loop wraps; worst step "
        "error %.2f ticks (1920 a beat)\n",
        barLines, barLineFaults, wraps, worstTicks);
    const auto faults = engine->playbackFaults();
    std::printf("playback faults: %lld starved frames, %lld xruns\n",
                static_cast<long long>(faults.starvedFrames), static_cast<long long>(faults.xruns));
    rig.gear.reset();
    rig.engine.reset();
    return 0;
}
