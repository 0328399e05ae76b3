// Measures Rubber Band option sets on drums, to choose the stretcher's settings:
//   korvane_stretch_survey [--only NAME] [MIX.wav ...]
// For each option set and speed it prints the loudness against the input (dB), the level
// wobble of a steady 440 Hz tone (peak to peak of 50 ms windows, dB), how much of the input's
// attack peaks survive (dB) and the CPU time per second of output; "made up" adds the graph's
// makeup gain for that speed. Without files it uses a
// synthetic drum loop; with files (renders of the demos at speed 1.0) it measures those too.
#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "platform/audio/WavFileReader.h"
#include "platform/audio/graph/TimePitchNode.h"

namespace korvane {
namespace {

using RubberBand::RubberBandStretcher;
using Stereo = std::vector<std::vector<float>>;

// Every stem, tone and loop here is at this sample rate, and all frame and time conversions divide
// by it.
constexpr int kRate = 44100;
// Matches the graph's 512-frame render block, so the stretcher sees input in the same pieces.
constexpr int kBlock = 512;

// With offline set, stretch() studies the whole input before processing and feeds no start pad.
struct OptionSet {
    const char* name;
    RubberBandStretcher::Options options;
    bool offline;
};

const std::vector<OptionSet>& optionSets() {
    using S = RubberBandStretcher;
    // Built once on first call; survey() walks the sets in this order and --only matches the name
    // text exactly.
    static const std::vector<OptionSet> sets = {
        {"R2 mixed (today)",
         S::OptionProcessRealTime | S::OptionEngineFaster | S::OptionChannelsTogether |
             S::OptionTransientsMixed,
         false},
        {"R2 crisp",
         S::OptionProcessRealTime | S::OptionEngineFaster | S::OptionChannelsTogether |
             S::OptionTransientsCrisp,
         false},
        {"R2 crisp percussive",
         S::OptionProcessRealTime | S::OptionEngineFaster | S::OptionChannelsTogether |
             S::OptionTransientsCrisp | S::OptionDetectorPercussive,
         false},
        {"R2 crisp independent",
         S::OptionProcessRealTime | S::OptionEngineFaster | S::OptionChannelsTogether |
             S::OptionTransientsCrisp | S::OptionPhaseIndependent,
         false},
        {"R2 crisp short window",
         S::OptionProcessRealTime | S::OptionEngineFaster | S::OptionChannelsTogether |
             S::OptionTransientsCrisp | S::OptionWindowShort,
         false},
        {"R3", S::OptionProcessRealTime | S::OptionEngineFiner | S::OptionChannelsTogether, false},
        {"R3 short window",
         S::OptionProcessRealTime | S::OptionEngineFiner | S::OptionChannelsTogether |
             S::OptionWindowShort,
         false},
        {"R2 crisp offline",
         S::OptionProcessOffline | S::OptionEngineFaster | S::OptionChannelsTogether |
             S::OptionTransientsCrisp,
         true},
        {"R3 offline", S::OptionProcessOffline | S::OptionEngineFiner | S::OptionChannelsTogether,
         true},
    };
    return sets;
}

// At 120 BPM a beat is 22050 frames: even beats carry the kick, odd beats the snare, and a hi-hat
// hits every eighth (11025 frames). Both channels get the same signal.
Stereo drumLoop(int seconds) {
    const std::size_t frames = static_cast<std::size_t>(seconds) * kRate;
    Stereo audio(2, std::vector<float>(frames));
    std::minstd_rand noise(11);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    const std::size_t beat = kRate / 2;  // 120 BPM
    for (std::size_t i = 0; i < frames; ++i) {
        const std::size_t inBeat = i % beat;
        const bool kick = (i / beat) % 2 == 0;
        const double t = static_cast<double>(inBeat) / kRate;
        // The kick's pitch falls from 130 Hz toward 50 Hz with exp(-40t) while its level decays
        // with exp(-12t), both measured from the start of the beat.
        const double body =
            kick ? std::sin(2.0 * std::numbers::pi * (50.0 + 80.0 * std::exp(-t * 40.0)) * t) *
                       std::exp(-t * 12.0)
                 : 0.0;
        const double snare = kick ? 0.0 : uniform(noise) * std::exp(-t * 25.0);
        const std::size_t inEighth = i % (beat / 2);
        const double hat =
            0.25 * uniform(noise) * std::exp(-static_cast<double>(inEighth) / kRate * 80.0);
        for (auto& channel : audio) {
            channel[i] = static_cast<float>(0.45 * (body + 0.7 * snare + hat));
        }
    }
    return audio;
}

// A 440 Hz sine at amplitude 0.3 on both channels; since its level never changes, any level change
// in the stretched result comes from the stretcher.
Stereo steadyTone(int seconds) {
    const std::size_t frames = static_cast<std::size_t>(seconds) * kRate;
    Stereo audio(2, std::vector<float>(frames));
    for (std::size_t i = 0; i < frames; ++i) {
        const float v =
            0.3f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 440.0 * i / kRate));
        audio[0][i] = v;
        audio[1][i] = v;
    }
    return audio;
}

// Stretches the way the graph does in real time: blocks of 512, the preferred start pad fed
// first and the start delay dropped; offline sets study the whole input first.
Stereo stretch(const Stereo& input, const OptionSet& set, double speed, double* cpuSeconds) {
    const std::clock_t started = std::clock();
    // The time ratio is the inverse of the speed, so speed 2.0 gives ratio 0.5 and output about
    // half as long; pitch stays at 1.0.
    RubberBandStretcher stretcher(kRate, 2, set.options, 1.0 / speed, 1.0);
    RubberBandStretcher::setDefaultDebugLevel(0);
    const std::size_t frames = input[0].size();
    Stereo output(2);
    std::vector<float> l(8192), r(8192);
    auto collect = [&] {
        // Testing > 0 also ends the loop once the stretcher reports -1 after the final block has
        // been retrieved.
        while (stretcher.available() > 0) {
            float* out[2] = {l.data(), r.data()};
            const auto got = stretcher.retrieve(
                out,
                std::min<std::size_t>(l.size(), static_cast<std::size_t>(stretcher.available())));
            output[0].insert(output[0].end(), l.begin(), l.begin() + static_cast<long>(got));
            output[1].insert(output[1].end(), r.begin(), r.begin() + static_cast<long>(got));
        }
    };
    // Stays zero for offline sets, which get no start pad and so have no start delay to remove.
    std::size_t toDrop = 0;
    if (set.offline) {
        stretcher.setExpectedInputDuration(frames);
        for (std::size_t at = 0; at < frames; at += kBlock) {
            const std::size_t count = std::min<std::size_t>(kBlock, frames - at);
            const float* in[2] = {input[0].data() + at, input[1].data() + at};
            stretcher.study(in, count, at + count >= frames);
        }
    } else {
        std::vector<float> silence(kBlock, 0.0f);
        // Silence of the preferred pad length goes in first; the start delay read afterwards is
        // cut from the front of the output, so output and input line up.
        std::size_t pad = stretcher.getPreferredStartPad();
        while (pad > 0) {
            const std::size_t count = std::min<std::size_t>(pad, kBlock);
            const float* in[2] = {silence.data(), silence.data()};
            stretcher.process(in, count, false);
            pad -= count;
        }
        toDrop = stretcher.getStartDelay();
    }
    for (std::size_t at = 0; at < frames; at += kBlock) {
        const std::size_t count = std::min<std::size_t>(kBlock, frames - at);
        const float* in[2] = {input[0].data() + at, input[1].data() + at};
        // The last block, even a short one, is flagged final so the stretcher flushes its tail.
        stretcher.process(in, count, at + count >= frames);
        collect();
    }
    collect();
    *cpuSeconds = static_cast<double>(std::clock() - started) / CLOCKS_PER_SEC;
    for (auto& channel : output) {
        // Clamped to the channel size, so output shorter than the delay becomes empty instead of
        // erasing past its end.
        channel.erase(channel.begin(),
                      channel.begin() + static_cast<long>(std::min(toDrop, channel.size())));
    }
    return output;
}

// Averages the squared samples of both channels over [from, min(to, size)); returns 0 when the
// range is empty.
double meanSquare(const Stereo& audio, std::size_t from, std::size_t to) {
    double sum = 0.0;
    std::size_t count = 0;
    for (const auto& channel : audio) {
        for (std::size_t i = from; i < std::min(to, channel.size()); ++i) {
            sum += static_cast<double>(channel[i]) * channel[i];
            ++count;
        }
    }
    return count ? sum / static_cast<double>(count) : 0.0;
}

// Power ratio to decibels, floored at 1e-20 (-200 dB) so silence never takes the log of zero.
double decibels(double ratio) { return 10.0 * std::log10(std::max(ratio, 1e-20)); }

// The middle of the signal: the ends hold the stretcher's ramp-in and tail.
double loudness(const Stereo& audio) {
    // For 441000 frames this measures frames 44100 to 396900.
    const std::size_t n = audio[0].size();
    return meanSquare(audio, n / 10, n - n / 10);
}

// Windows are 2205 frames (50 ms) inside the middle 80%; if no whole window fits there, the result
// is -2e9.
double wobble(const Stereo& tone) {
    const std::size_t window = kRate / 20;
    const std::size_t n = tone[0].size();
    double low = 1e9, high = -1e9;
    for (std::size_t at = n / 10; at + window < n - n / 10; at += window) {
        const double level = decibels(meanSquare(tone, at, at + window));
        low = std::min(low, level);
        high = std::max(high, level);
    }
    return high - low;
}

// Mean of the loudest sample in every 10 ms window that holds an attack: a smeared transient
// loses its peak even when its energy stays.
double attackPeaks(const Stereo& audio) {
    // Windows of 441 frames (10 ms); only the left channel is read.
    const std::size_t window = kRate / 100;
    const std::size_t n = audio[0].size();
    std::vector<double> peaks;
    for (std::size_t at = n / 10; at + window < n - n / 10; at += window) {
        double peak = 0.0;
        for (std::size_t i = at; i < at + window; ++i) {
            peak = std::max(peak, static_cast<double>(std::fabs(audio[0][i])));
        }
        peaks.push_back(peak);
    }
    std::sort(peaks.begin(), peaks.end());
    // The loudest tenth of the windows: the hits.
    double sum = 0.0;
    // At least one window is used, so fewer than ten windows still yields the single loudest peak.
    const std::size_t top = std::max<std::size_t>(peaks.size() / 10, 1);
    for (std::size_t i = peaks.size() - top; i < peaks.size(); ++i) sum += peaks[i];
    return sum / static_cast<double>(top);
}

// Each option set, or only the one named by --only, stretches both the drums and the tone at eight
// speeds and prints one row per speed plus a summary line.
void survey(const char* title, const Stereo& drums, const Stereo& tone, const std::string& only) {
    const double drumLevel = loudness(drums);
    const double drumPeaks = attackPeaks(drums);
    const double toneLevel = loudness(tone);
    const double seconds = static_cast<double>(drums[0].size()) / kRate;
    std::printf("\n%s (%.0f s)\n", title, seconds);
    std::printf("%-24s %6s %9s %9s %9s %9s %9s\n", "options", "speed", "loud dB", "made up",
                "tone dB", "wobble", "peaks dB");
    for (const OptionSet& set : optionSets()) {
        if (!only.empty() && set.name != only) continue;
        double worst = 0.0;
        double cpu = 0.0;
        double outputSeconds = 0.0;
        for (double speed : {0.5, 0.75, 0.8, 0.9, 1.1, 1.25, 1.5, 2.0}) {
            double used = 0.0;
            const Stereo out = stretch(drums, set, speed, &used);
            cpu += used;
            outputSeconds += static_cast<double>(out[0].size()) / kRate;
            double toneCpu = 0.0;
            const Stereo stretchedTone = stretch(tone, set, speed, &toneCpu);
            // Loudness is compared as a power ratio, so 10·log10 is used; the makeup gain and the
            // peaks are amplitudes, hence 20·log10 for them.
            const double loud = decibels(loudness(out) / drumLevel);
            const double toneLoud = decibels(loudness(stretchedTone) / toneLevel);
            const double peaks = 20.0 * std::log10(attackPeaks(out) / drumPeaks);
            // The worst figure is taken before makeup and is the largest absolute drum or tone
            // level change over all speeds.
            worst = std::max({worst, std::fabs(loud), std::fabs(toneLoud)});
            const double makeup =
                20.0 * std::log10(TimePitchNode::makeupGain(static_cast<float>(speed)));
            std::printf("%-24s %6.2f %+9.2f %+9.2f %+9.2f %9.2f %+9.2f\n", set.name, speed, loud,
                        loud + makeup, toneLoud + makeup, wobble(stretchedTone), peaks);
        }
        // Only the drum stretches count: their CPU time over their output time, so 0.5 s of CPU
        // for 50 s of output prints 1.0 %.
        std::printf("%-24s worst level %.2f dB, CPU %.1f %% of real time\n", set.name, worst,
                    100.0 * cpu / outputSeconds);
    }
}

}  // namespace
}  // namespace korvane

int main(int argc, char** argv) {
    using namespace korvane;
    // Built once and reused as the steady-tone reference for every survey.
    const Stereo tone = steadyTone(10);
    std::string only;
    int first = 1;
    // --only is recognised only as the first argument; it consumes two arguments, and the files
    // begin at index 3.
    if (argc > 2 && std::string(argv[1]) == "--only") {
        only = argv[2];
        first = 3;
    }
    survey("synthetic drum loop", drumLoop(20), tone, only);
    for (int i = first; i < argc; ++i) {
        auto audio = WavFileReader::readAll(argv[i]);
        // An unreadable or mono file ends the run with status 1; surveys already printed remain.
        if (!audio || audio->channelCount() < 2) {
            std::fprintf(stderr, "cannot read %s as stereo WAV\n", argv[i]);
            return 1;
        }
        Stereo drums(2);
        for (int c = 0; c < 2; ++c) {
            // Only the first two channels are copied; any further channels are ignored.
            drums[static_cast<std::size_t>(c)].assign(audio->channel(c),
                                                      audio->channel(c) + audio->frameLength());
        }
        survey(argv[i], drums, tone, only);
    }
    return 0;
}
