/*
 * Renders one drum hit as samples. DrumSynth::hit seeds a generator from the voice name, kit name,
 * layer and take, draws a small detune, picks a brightness from the layer, and passes these to a
 * Synth. The Synth's per-voice method sizes `out` and fills it sample by sample from sine
 * oscillators, filtered noise and exponential envelopes. Every random value comes from that one
 * generator in a fixed order, so a request always reproduces its samples. Adding, removing or
 * reordering a draw changes every sample after it in that recipe. The result is peak-normalised,
 * trimmed, faded and converted to float.
 */
#include "DrumSynth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "Biquad.h"
#include "Prng.h"

namespace korvane {
namespace {

constexpr double kRate = DrumSynth::kSampleRate;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// tau is a time constant: the value falls to 1/e, about 37 %, after tau seconds.
double decayEnvelope(double t, double tau) { return std::exp(-t / tau); }

// A decaying envelope with a short linear attack, so no hit starts with a step.
double attackDecay(double t, double attack, double tau) {
    // The linear ramp reaches exactly 1 at `attack`, where the exponential starts at 1, so the
    // envelope has no jump.
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / tau);
}

// A few odd harmonics of a square wave: metallic without the harsh aliasing of a true square.
double softSquare(double phase) {
    // These are the first four odd harmonics with 1/n weights, the start of a square wave's
    // series. Their peak is therefore near π/4 rather than 1.
    return std::sin(phase) + std::sin(3 * phase) / 3 + std::sin(5 * phase) / 5 +
           std::sin(7 * phase) / 7;
}

// Holds the state shared by one hit's recipe. Each method reassigns `out` to its length before
// filling it, so a single Synth renders exactly one voice.
struct Synth {
    Prng rng;
    std::vector<double> out;
    double brightness;  // 0.55 soft … 1 hard
    double detune;      // per take, a little

    double t(std::size_t i) const { return static_cast<double>(i) / kRate; }
    // Truncates the duration, so 0.75 s at 44.1 kHz gives 33075 frames.
    std::size_t frames(double seconds) const { return static_cast<std::size_t>(seconds * kRate); }

    void kick(const KitTuning& kit) {
        out.assign(frames(0.75 * kit.decay), 0.0);
        // The pitch sweeps down from `high` to `low`. With studio tuning, no detune and the hard
        // layer, it falls from 155 Hz to 50 Hz with a 30 ms time constant.
        const double low = 50.0 * kit.pitch * detune;
        const double high = low * (2.6 + 0.5 * brightness);
        Biquad clickFilter = Biquad::highPass(1500, 0.7, kRate);
        double phase = 0;
        for (std::size_t i = 0; i < out.size(); ++i) {
            const double s = t(i);
            const double f = low + (high - low) * std::exp(-s / 0.03);
            // The frequency changes every sample, so phase is accumulated rather than computed as
            // 2πft, which would jump as f moved.
            phase += kTwoPi * f / kRate;
            const double body = std::sin(phase) * attackDecay(s, 0.0006, 0.30 * kit.decay);
            const double click =
                clickFilter.process(rng.bipolar()) * decayEnvelope(s, 0.0025) * 0.45 * brightness +
                std::sin(kTwoPi * 2300 * s) * decayEnvelope(s, 0.004) * 0.12 * brightness;
            // tanh with gain 1.6 rounds off peaks where body and click add up, and thickens the
            // body.
            out[i] = std::tanh(1.6 * (body + click));
        }
    }

    void snare(const KitTuning& kit) {
        out.assign(frames(0.55 * kit.decay), 0.0);
        const double f1 = 182.0 * kit.pitch * detune;
        Biquad wiresBand = Biquad::bandPass(3800, 0.55, kRate);
        Biquad wiresHigh = Biquad::highPass(1100, 0.7, kRate);
        Biquad tone = Biquad::lowPass(3500 + 11000 * brightness * kit.brightness, 0.7, kRate);
        double p1 = 0, p2 = 0;
        for (std::size_t i = 0; i < out.size(); ++i) {
            const double s = t(i);
            // Both shell modes start 8 % sharp and settle with a 15 ms time constant. The second
            // mode stays at 1.82 times the first.
            const double drop = 1.0 + 0.08 * std::exp(-s / 0.015);
            p1 += kTwoPi * f1 * drop / kRate;
            p2 += kTwoPi * f1 * 1.82 * drop / kRate;
            const double shell = 0.55 * std::sin(p1) * decayEnvelope(s, 0.055 * kit.decay) +
                                 0.28 * std::sin(p2) * decayEnvelope(s, 0.035 * kit.decay);
            const double noise = rng.bipolar();
            // The wire rattle lasts longer and grows louder as kit.wires rises. At wires 0.8 its
            // time constant is 0.12 s times decay, and its gain is 1.6 × 0.92.
            const double wires = wiresHigh.process(wiresBand.process(noise)) *
                                 attackDecay(s, 0.001, 0.15 * kit.decay * kit.wires) * 1.6 *
                                 (0.6 + 0.4 * kit.wires);
            const double stick = noise * decayEnvelope(s, 0.0018) * 0.35 * brightness;
            // A single low-pass shapes the whole snare. Its corner runs from 3500 Hz plus 11000 ×
            // brightness × kit brightness, for example 9550 Hz on the soft layer with studio
            // tuning.
            out[i] = tone.process(shell * attackDecay(s, 0.0005, 1.0) + wires + stick);
        }
    }

    void sideStick() {
        out.assign(frames(0.22), 0.0);
        Biquad band = Biquad::bandPass(1900 * detune, 4.0, kRate);
        for (std::size_t i = 0; i < out.size(); ++i) {
            const double s = t(i);
            const double wood = band.process(rng.bipolar()) * decayEnvelope(s, 0.02) * 2.2;
            // The three fixed partials are each scaled by the take's detune, so takes differ
            // slightly in pitch but not in tone.
            const double ring =
                0.5 * std::sin(kTwoPi * 820 * detune * s) * decayEnvelope(s, 0.03) +
                0.4 * std::sin(kTwoPi * 1640 * detune * s) * decayEnvelope(s, 0.012) +
                0.2 * std::sin(kTwoPi * 440 * detune * s) * decayEnvelope(s, 0.05);
            out[i] = (wood + ring) * attackDecay(s, 0.0004, 1.0);
        }
    }

    // Six detuned square waves through a high band: the classic recipe for hats and cymbals.
    void metallic(double seconds, double spread, double bandCentre, double highPass, double attack,
                  double tau, double noiseShare, const KitTuning& kit) {
        out.assign(frames(seconds), 0.0);
        // Each ratio is multiplied by `spread`. For the closed hat (1.9) the lowest square sits
        // near 390 Hz, and the band and high-pass keep only its upper harmonics.
        static constexpr std::array kRatios{205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
        std::array<double, kRatios.size()> phases{};
        // Random starting phases make takes and layers differ even though the frequencies are
        // fixed.
        for (auto& phase : phases) phase = rng.uniform() * kTwoPi;
        Biquad band = Biquad::bandPass(bandCentre, 1.1, kRate);
        Biquad high = Biquad::highPass(highPass, 0.7, kRate);
        Biquad noiseHigh = Biquad::highPass(highPass * 1.1, 0.7, kRate);
        Biquad top = Biquad::lowPass(5500 + 13000 * brightness * kit.brightness, 0.7, kRate);
        for (std::size_t i = 0; i < out.size(); ++i) {
            const double s = t(i);
            double metal = 0;
            for (std::size_t k = 0; k < kRatios.size(); ++k) {
                phases[k] += kTwoPi * kRatios[k] * spread * detune / kRate;
                metal += softSquare(phases[k]);
            }
            // Dividing by six keeps the sum of six soft squares near the range of one. Separate
            // high-passed noise adds hiss in proportion to noiseShare.
            const double x = high.process(band.process(metal / 6.0)) +
                             noiseHigh.process(rng.bipolar()) * noiseShare;
            out[i] = top.process(x * attackDecay(s, attack, tau));
        }
    }

    // Inharmonic partials with their own decays, plus a wash of noise: rides and crashes. The
    // hit lasts at least `seconds`, and until its slowest partial has died away: a cymbal cut
    // while it still rings stops with an audible drop wherever nothing covers it (an ending).
    void cymbal(double seconds, double lowest, double highest, int partialCount, double tau,
                double washHighPass, double washShare, double washTau, double pingShare,
                double trash, double sizzle, const KitTuning& kit) {
        // Each partial is a damped rotor: a rotation and a decay per sample, no sin or exp.
        struct Partial {
            double re, im, cosStep, sinStep, damping;
        };
        std::vector<Partial> partials;
        // `slowest` starts at the wash decay because the wash must also die away before the hit
        // ends.
        double slowest = washTau * kit.decay;
        for (int k = 0; k < partialCount; ++k) {
            const double position = rng.uniform();
            // Partials are spread log-uniformly from lowest to highest. Ride position 0.5 gives
            // 380 × √(9000/380) ≈ 1850 Hz before detune.
            const double frequency = lowest * std::pow(highest / lowest, position) * detune;
            const double amplitude = (0.4 + 0.6 * rng.uniform()) / std::sqrt(1.0 + k * 0.3);
            // Higher partials decay faster: the factor runs from 1.15 at the bottom to 0.45 at the
            // top. A ride partial at position 0 therefore rings with a time constant of 1.955 s
            // times decay.
            const double partialTau = tau * (1.15 - 0.7 * position) * kit.decay;
            slowest = std::max(slowest, partialTau);
            const double phase = rng.uniform() * kTwoPi;
            const double step = kTwoPi * frequency / kRate;
            partials.push_back({amplitude * std::cos(phase), amplitude * std::sin(phase),
                                std::cos(step), std::sin(step),
                                std::exp(-1.0 / (partialTau * kRate))});
        }
        // Down 80 dB, where the trim below ends every hit anyway.
        out.assign(frames(std::max(seconds * kit.decay, std::log(1e4) * slowest)), 0.0);
        Biquad washHigh = Biquad::highPass(washHighPass, 0.7, kRate);
        Biquad washTop = Biquad::lowPass(7000 + 11000 * brightness * kit.brightness, 0.7, kRate);
        Biquad pingBand = Biquad::bandPass(4800 * detune, 3.0, kRate);
        Biquad trashBand = Biquad::bandPass(2400, 0.8, kRate);
        Biquad rivetBand = Biquad::bandPass(6500, 2.0, kRate);
        for (std::size_t i = 0; i < out.size(); ++i) {
            const double s = t(i);
            double tone = 0;
            for (auto& partial : partials) {
                // The imaginary part is amplitude × sin(phase + n·step) × damping^n. The rotation
                // that follows advances it one sample, so no sin or exp is needed per sample.
                tone += partial.im;
                const double re = partial.re * partial.cosStep - partial.im * partial.sinStep;
                const double im = partial.re * partial.sinStep + partial.im * partial.cosStep;
                partial.re = re * partial.damping;
                partial.im = im * partial.damping;
            }
            // Dividing by √partialCount scales the sum of many independent partials toward a level
            // that changes little with the count.
            tone /= std::sqrt(static_cast<double>(partialCount));
            const double noise = rng.bipolar();
            double wash = washTop.process(washHigh.process(noise)) *
                          attackDecay(s, 0.002, washTau * kit.decay) * washShare;
            if (trash > 0) {
                // The china's trash band is amplitude-modulated at 173 Hz for a rough buzz. Its
                // decay, washTau × 0.8, is not scaled by kit.decay.
                wash += trashBand.process(noise) * (1.0 + 0.7 * std::sin(kTwoPi * 173 * s)) *
                        attackDecay(s, 0.002, washTau * 0.8) * trash;
            }
            if (sizzle > 0) {
                // Rivets: sparse ticks that thin out as the cymbal decays.
                const bool tick = rng.uniform() < 0.02 * std::exp(-s / (tau * 1.5));
                wash += rivetBand.process(tick ? rng.bipolar() * 6.0 : 0.0) * sizzle;
            }
            const double ping = pingBand.process(noise) * decayEnvelope(s, 0.012) * pingShare;
            // A time constant of 1e9 s makes this a plain 1.5 ms fade-in with no decay.
            out[i] = (tone + wash + ping) * attackDecay(s, 0.0015, 1e9);
        }
    }

    void tom(double pitch, double tau, const KitTuning& kit) {
        out.assign(frames(1.1 * kit.decay), 0.0);
        const double f0 = pitch * kit.pitch * detune;
        Biquad stickBand = Biquad::bandPass(1300, 1.0, kRate);
        double p1 = 0, p2 = 0;
        for (std::size_t i = 0; i < out.size(); ++i) {
            const double s = t(i);
            // Both head modes start 35 % sharp and settle with a 40 ms time constant; the second
            // mode stays at 1.59 times the fundamental.
            const double bend = 1.0 + 0.35 * std::exp(-s / 0.04);
            p1 += kTwoPi * f0 * bend / kRate;
            p2 += kTwoPi * f0 * 1.59 * bend / kRate;
            const double head = std::sin(p1) * attackDecay(s, 0.0008, tau * kit.decay) +
                                0.22 * std::sin(p2) * decayEnvelope(s, tau * 0.4 * kit.decay);
            const double stick =
                stickBand.process(rng.bipolar()) * decayEnvelope(s, 0.008) * 0.9 * brightness;
            out[i] = std::tanh(1.3 * (head + stick));
        }
    }

    void brushTap() {
        out.assign(frames(0.32), 0.0);
        Biquad band = Biquad::bandPass(3400 * detune, 0.6, kRate);
        for (std::size_t i = 0; i < out.size(); ++i) {
            const double s = t(i);
            out[i] = band.process(rng.bipolar()) * attackDecay(s, 0.004, 0.08) * 1.5 +
                     0.25 * std::sin(kTwoPi * 180 * s) * attackDecay(s, 0.002, 0.04);
        }
    }

    void brushSweep() {
        const double length = 0.5 * detune;
        out.assign(frames(length), 0.0);
        Biquad band = Biquad::bandPass(2800, 0.5, kRate);
        for (std::size_t i = 0; i < out.size(); ++i) {
            const double s = t(i);
            // sin over one half period is zero at both ends of `length`. Raising it to 1.5
            // sharpens the swell without a step at either end.
            const double swell = std::pow(std::sin(std::numbers::pi * s / length), 1.5);
            // A 13 Hz ripple of ±25 % gives the sweep a bristle-like texture.
            const double texture = 0.75 + 0.25 * std::sin(kTwoPi * 13 * s);
            out[i] = band.process(rng.bipolar()) * swell * texture;
        }
    }

    void handDrum(double pitch, double tau, double bendAmount, double slap) {
        out.assign(frames(0.6), 0.0);
        const double f0 = pitch * detune;
        Biquad slapBand = Biquad::bandPass(1800, 1.0, kRate);
        double p1 = 0, p2 = 0;
        for (std::size_t i = 0; i < out.size(); ++i) {
            const double s = t(i);
            // The pitch bend is short (8 ms) compared with the toms. `bendAmount` sets how sharp
            // the stroke starts.
            const double bend = 1.0 + bendAmount * std::exp(-s / 0.008);
            p1 += kTwoPi * f0 * bend / kRate;
            p2 += kTwoPi * f0 * 2.1 * bend / kRate;
            const double head = std::sin(p1) * attackDecay(s, 0.0006, tau) +
                                0.15 * std::sin(p2) * decayEnvelope(s, tau * 0.3);
            const double palm = slapBand.process(rng.bipolar()) * decayEnvelope(s, 0.03) *
                                (0.25 * brightness + slap);
            // Slap shifts level from the head to the palm noise. At slap 0.9 the head is scaled by
            // 0.55 and the palm band gains 0.9 on top of its brightness share.
            out[i] = head * (1.0 - 0.5 * slap) + palm;
        }
    }

    void shaker() {
        out.assign(frames(0.2), 0.0);
        Biquad band = Biquad::bandPass(6500 * detune, 1.4, kRate);
        Biquad high = Biquad::highPass(3000, 0.7, kRate);
        for (std::size_t i = 0; i < out.size(); ++i) {
            const double s = t(i);
            // Softer layers rise more slowly: 12 ms on the hard layer, 14.7 ms on the soft one,
            // with a quadratic ramp.
            const double rise = 0.012 + 0.006 * (1.0 - brightness);
            const double envelope =
                s < rise ? (s / rise) * (s / rise) : std::exp(-(s - rise) / 0.045);
            out[i] = high.process(band.process(rng.bipolar())) * envelope;
        }
    }

    void tambourine() {
        out.assign(frames(0.5), 0.0);
        static constexpr std::array kJingles{6800.0, 8100.0, 9300.0, 10700.0, 12400.0};
        std::vector<Biquad> jingles;
        // With Q 16, the five bands ring almost like tuned jingles when fed white noise.
        for (double f : kJingles) jingles.push_back(Biquad::bandPass(f * detune, 16.0, kRate));
        Biquad high = Biquad::highPass(5000, 0.7, kRate);
        // A second, weaker jingle strike follows 14 to 24 ms after the first, drawn once per take.
        const double second = 0.014 + 0.01 * rng.uniform();
        for (std::size_t i = 0; i < out.size(); ++i) {
            const double s = t(i);
            const double envelope =
                attackDecay(s, 0.001, 0.11) +
                (s > second ? 0.55 * attackDecay(s - second, 0.001, 0.09) : 0.0);
            const double noise = rng.bipolar();
            double ring = 0;
            for (auto& jingle : jingles) ring += jingle.process(noise);
            const double skin = 0.15 * std::sin(kTwoPi * 300 * s) * decayEnvelope(s, 0.02);
            out[i] = (ring * 2.5 + high.process(noise) * 0.35) * envelope + skin * brightness;
        }
    }

    void clap() {
        out.assign(frames(0.4), 0.0);
        Biquad band = Biquad::bandPass(1150 * detune, 1.2, kRate);
        Biquad high = Biquad::highPass(600, 0.7, kRate);
        // Three short bursts start at 0 ms, 8 to 11 ms and 18 to 22 ms. From 27 ms a longer 110 ms
        // tail takes over, and the envelopes overlap and add.
        const std::array bursts{0.0, 0.008 + 0.003 * rng.uniform(), 0.018 + 0.004 * rng.uniform()};
        const double tail = 0.027;
        for (std::size_t i = 0; i < out.size(); ++i) {
            const double s = t(i);
            double envelope = 0;
            for (double start : bursts) {
                if (s >= start) envelope += attackDecay(s - start, 0.0004, 0.0045);
            }
            if (s >= tail) envelope += 0.8 * std::exp(-(s - tail) / 0.11);
            out[i] = high.process(band.process(rng.bipolar())) * envelope;
        }
    }

    void cowbell() {
        out.assign(frames(0.55), 0.0);
        Biquad band = Biquad::bandPass(1100, 0.9, kRate);
        Biquad top = Biquad::lowPass(6000, 0.7, kRate);
        double p1 = 0, p2 = 0;
        for (std::size_t i = 0; i < out.size(); ++i) {
            const double s = t(i);
            // The two square tones at 562 and 845 Hz, a ratio of about 1.5, go through one
            // band-pass and a low-pass.
            p1 += kTwoPi * 562 * detune / kRate;
            p2 += kTwoPi * 845 * detune / kRate;
            const double tone = softSquare(p1) + 0.6 * softSquare(p2);
            const double envelope =
                0.7 * attackDecay(s, 0.0005, 0.04) + 0.3 * decayEnvelope(s, 0.28);
            out[i] = top.process(band.process(tone)) * envelope;
        }
    }

    void clave() {
        out.assign(frames(0.15), 0.0);
        for (std::size_t i = 0; i < out.size(); ++i) {
            const double s = t(i);
            // The main 2450 Hz sine has an octave at a tenth of its level; it decays faster so
            // that only the first milliseconds brighten.
            out[i] = std::sin(kTwoPi * 2450 * detune * s) * attackDecay(s, 0.0003, 0.03) +
                     0.1 * std::sin(kTwoPi * 4900 * detune * s) * decayEnvelope(s, 0.01);
        }
    }

    void sticks() {
        out.assign(frames(0.2), 0.0);
        Biquad band = Biquad::bandPass(3000, 3.0, kRate);
        for (std::size_t i = 0; i < out.size(); ++i) {
            const double s = t(i);
            // The two wood partials are 1850 and 2650 Hz, with a 6 ms noise burst on top for the
            // contact.
            out[i] = 0.6 * std::sin(kTwoPi * 1850 * detune * s) * attackDecay(s, 0.0003, 0.035) +
                     0.4 * std::sin(kTwoPi * 2650 * detune * s) * decayEnvelope(s, 0.02) +
                     band.process(rng.bipolar()) * decayEnvelope(s, 0.006) * 2.0;
        }
    }

    void click(double frequency) {
        out.assign(frames(0.08), 0.0);
        for (std::size_t i = 0; i < out.size(); ++i) {
            const double s = t(i);
            // Used for the metronome: a 1 kHz beep, or 1.6 kHz for the accent, lasting about 12
            // ms.
            out[i] = std::sin(kTwoPi * frequency * s) * attackDecay(s, 0.0005, 0.012);
        }
    }
};

// Scales the peak to exactly 1. It then drops trailing samples below 10⁻⁴ (−80 dB), and ramps the
// last 220 samples, 5 ms at 44.1 kHz, linearly to zero.
void normaliseAndTrim(std::vector<double>& samples) {
    double peak = 0;
    for (double x : samples) peak = std::max(peak, std::abs(x));
    // An empty or all-zero buffer is returned unchanged; dividing by the peak would otherwise
    // divide by zero.
    if (peak <= 0) return;
    for (double& x : samples) x /= peak;
    // Drop what lies below -80 dB at the end, then fade the last 5 ms so the cut is silent.
    std::size_t end = samples.size();
    while (end > 0 && std::abs(samples[end - 1]) < 1e-4) --end;
    samples.resize(end);
    // Buffers shorter than 220 samples are faded over their whole length. When k is 0 the final
    // sample is multiplied by 0.
    const std::size_t fade = std::min<std::size_t>(samples.size(), 220);
    for (std::size_t k = 0; k < fade; ++k) {
        samples[samples.size() - 1 - k] *= static_cast<double>(k) / static_cast<double>(fade);
    }
}

}  // namespace

// The fields are name, pitch, decay, wires and brightness, so vintage is 10 % lower, rings 25 %
// longer, and has less rattle and top.
std::optional<KitTuning> KitTuning::named(std::string_view name) {
    if (name == "studio") return KitTuning{"studio", 1.0, 1.0, 1.0, 1.0};
    if (name == "vintage") return KitTuning{"vintage", 0.9, 1.25, 0.8, 0.75};
    if (name == "jazz") return KitTuning{"jazz", 1.3, 0.8, 1.2, 0.9};
    if (name == "tight") return KitTuning{"tight", 1.1, 0.7, 0.9, 1.1};
    return std::nullopt;
}

std::vector<float> DrumSynth::hit(DrumVoice voice, const KitTuning& kit, int layer, int variant) {
    // The seed depends only on the voice name, the kit name, layer and take, so equal kit names
    // give equal hits even if other tuning values differ.
    const std::string key = std::string(drumVoiceInfo(voice).name) + "/" + kit.name;
    // layer × 131 + variant keeps each (layer, take) pair distinct for takes 0 to 130.
    Prng rng(Prng::seedFrom(key, static_cast<std::uint64_t>(layer * 131 + variant)));
    // Detune is within ±1.2 %, drawn first and applied to most recipes' pitches, so each take
    // sounds slightly differently tuned.
    const double detune = 1.0 + 0.012 * rng.bipolar();
    static constexpr std::array kBrightness{0.55, 0.8, 1.0};
    // Layers outside 0 to 2 are clamped for brightness, but they still change the seed above.
    Synth synth{rng, {}, kBrightness[static_cast<std::size_t>(std::clamp(layer, 0, 2))], detune};
    switch (voice) {
        case DrumVoice::kKick:
            synth.kick(kit);
            break;
        case DrumVoice::kSnare:
            synth.snare(kit);
            break;
        case DrumVoice::kSideStick:
            synth.sideStick();
            break;
        case DrumVoice::kHat:
            synth.metallic(0.3, 1.9, 9500, 6500, 0.0005, 0.035, 0.4, kit);
            break;
        case DrumVoice::kHatOpen:
            // Only the open hat scales its length and decay with kit.decay; the closed and pedal
            // hats keep fixed lengths.
            synth.metallic(1.4 * kit.decay, 1.9, 9000, 6000, 0.002, 0.42 * kit.decay, 0.45, kit);
            break;
        case DrumVoice::kHatPedal:
            synth.metallic(0.18, 1.7, 7500, 5000, 0.003, 0.022, 0.3, kit);
            break;
        case DrumVoice::kRide:
            synth.cymbal(2.6, 380, 9000, 28, 1.7, 4500, 0.25, 0.7, 0.5, 0, 0, kit);
            break;
        case DrumVoice::kRideBell:
            synth.cymbal(2.0, 600, 2600, 9, 1.3, 5000, 0.1, 0.4, 0.8, 0, 0, kit);
            break;
        case DrumVoice::kCrash:
        // The crash and the bright cymbal share one recipe, so they differ only through their
        // voice names in the seed.
        case DrumVoice::kCymbalBright:
            synth.cymbal(3.2, 450, 7000, 16, 1.1, 3000, 1.0, 0.9, 0.3, 0, 0, kit);
            break;
        case DrumVoice::kCymbalDark:
            synth.cymbal(3.8, 280, 4200, 18, 1.6, 1600, 0.9, 1.2, 0.2, 0, 0, kit);
            break;
        case DrumVoice::kCymbalChina:
            synth.cymbal(3.0, 350, 5000, 14, 0.9, 2000, 0.7, 0.8, 0.2, 0.9, 0, kit);
            break;
        case DrumVoice::kCymbalSizzle:
            synth.cymbal(3.8, 400, 8000, 20, 1.8, 3500, 0.6, 1.4, 0.3, 0, 0.6, kit);
            break;
        case DrumVoice::kTomHigh:
            synth.tom(196, 0.30, kit);
            break;
        case DrumVoice::kTomMid:
            synth.tom(147, 0.36, kit);
            break;
        case DrumVoice::kTomFloor:
            synth.tom(98, 0.46, kit);
            break;
        case DrumVoice::kBrushTap:
            synth.brushTap();
            break;
        case DrumVoice::kBrushSweep:
            synth.brushSweep();
            break;
        case DrumVoice::kCongaHigh:
            synth.handDrum(340, 0.16, 0.06, 0.0);
            break;
        case DrumVoice::kCongaLow:
            synth.handDrum(225, 0.2, 0.06, 0.0);
            break;
        case DrumVoice::kCongaSlap:
            synth.handDrum(390, 0.06, 0.1, 0.9);
            break;
        case DrumVoice::kBongoHigh:
            synth.handDrum(520, 0.09, 0.08, 0.1);
            break;
        case DrumVoice::kBongoLow:
            synth.handDrum(360, 0.11, 0.08, 0.1);
            break;
        case DrumVoice::kShaker:
            synth.shaker();
            break;
        case DrumVoice::kTambourine:
            synth.tambourine();
            break;
        case DrumVoice::kClap:
            synth.clap();
            break;
        case DrumVoice::kCowbell:
            synth.cowbell();
            break;
        case DrumVoice::kClave:
            synth.clave();
            break;
        case DrumVoice::kSticks:
            synth.sticks();
            break;
        case DrumVoice::kClick:
            synth.click(1000);
            break;
        case DrumVoice::kClickAccent:
            synth.click(1600);
            break;
    }
    // Whichever branch ran, the samples are normalised, trimmed and faded before narrowing to
    // float.
    normaliseAndTrim(synth.out);
    return std::vector<float>(synth.out.begin(), synth.out.end());
}

}  // namespace korvane
