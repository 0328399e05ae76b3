/*
 * Turns pattern strokes into a stereo stem in three steps. perform humanises strokes into frame
 * positions, velocities and sample takes, ringEnd finds where the last sample stops ringing, and
 * render mixes the chosen voices, adds room reflections and fades the end. render's choke search
 * looks only at later list entries, so it expects hits in frame order, as perform returns them.
 * All randomness comes from a seeded Prng, so the same seed gives the same stem.
 */
#include "StemRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "Biquad.h"
#include "Prng.h"

namespace korvane {
namespace {

constexpr double kFramesPerMs = DrumSynth::kSampleRate / 1000.0;
constexpr std::int64_t kChokeFade = 220;  // 5 ms: how fast a closing hi-hat silences an open one
constexpr std::int64_t kEndFade = 441;    // 10 ms

// Picks the sample layer by velocity: layer 0 below 0.42, layer 1 below 0.8, otherwise layer 2; a
// velocity of 0.6 gives layer 1.
int layerFor(double velocity) { return velocity < 0.42 ? 0 : velocity < 0.8 ? 1 : 2; }

// Early reflections of a small room: a few delayed, darkened copies, different on each side,
// which give the dry synthesised hits some space without smearing the groove.
void addRoom(std::vector<double>& left, std::vector<double>& right) {
    struct Tap {
        double ms, toLeft, toRight;
    };
    static constexpr std::array kTaps{Tap{7.1, 0.10, 0.00},    Tap{9.7, 0.00, 0.10},
                                      Tap{15.3, 0.06, 0.02},   Tap{19.9, 0.02, 0.06},
                                      Tap{27.0, 0.045, 0.045}, Tap{41.0, 0.025, 0.03}};
    const std::size_t n = left.size();
    // The taps read from this low-passed mono copy, which is made beforehand, so reflections added
    // into left and right are never fed into later taps. Frames earlier than a tap's delay get
    // nothing from that tap.
    std::vector<double> dark(n);
    Biquad tone = Biquad::lowPass(4500, 0.7, DrumSynth::kSampleRate);
    for (std::size_t i = 0; i < n; ++i) dark[i] = tone.process(0.5 * (left[i] + right[i]));
    for (std::size_t i = n; i-- > 0;) {
        for (const auto& tap : kTaps) {
            const auto delay = static_cast<std::size_t>(tap.ms * kFramesPerMs);
            if (i < delay) continue;
            left[i] += dark[i - delay] * tap.toLeft;
            right[i] += dark[i - delay] * tap.toRight;
        }
    }
}

}  // namespace

std::vector<PlacedHit> StemRenderer::perform(const std::vector<PatternHit>& hits,
                                             std::uint32_t framesPerBeat, double humanizeMs,
                                             std::uint64_t seed) {
    Prng rng(seed);
    // The previous take for each voice, -1 until that voice first plays.
    std::array<int, kDrumVoiceCount> lastTake{};
    lastTake.fill(-1);
    std::vector<PlacedHit> placed;
    placed.reserve(hits.size());
    for (const auto& hit : hits) {
        // Every stroke draws the same three numbers, so editing one row of a sheet does not
        // reshuffle the feel of every other row.
        const double drift = std::clamp(rng.gaussian() * humanizeMs / 2.5, -humanizeMs, humanizeMs);
        // Velocity varies by about 6 % per stroke and stays within 0.05…1.
        const double velocity = std::clamp(hit.velocity * (1.0 + 0.06 * rng.gaussian()), 0.05, 1.0);
        // With four takes and a last take of 2, below(3) yields 0–2, so the new take is 3, 0 or 1
        // and never 2.
        auto& last = lastTake[static_cast<std::size_t>(hit.voice)];
        // Never the same take twice in a row: repeated identical samples sound like a machine.
        const int take = last < 0
                             ? static_cast<int>(rng.below(DrumKit::kTakeCount))
                             : (last + 1 + static_cast<int>(rng.below(DrumKit::kTakeCount - 1))) %
                                   DrumKit::kTakeCount;
        last = take;
        // drift is normal with deviation humanizeMs/2.5 and is clamped to ±humanizeMs; at 4 ms, a
        // draw of 1 shifts the stroke by 1.6 ms. Frames before 0 are held at 0.
        const double frame = hit.beat * framesPerBeat + (hit.offsetMs + drift) * kFramesPerMs;
        placed.push_back(
            {hit.voice, std::max<std::int64_t>(0, std::llround(frame)), velocity, take});
    }
    // The stable sort keeps strokes that land on the same frame in their input order.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const auto& a, const auto& b) { return a.frame < b.frame; });
    return placed;
}

// Returns the frame after the longest-ringing sample ends, or 0 when there are no hits.
std::int64_t StemRenderer::ringEnd(const std::vector<PlacedHit>& hits, const DrumKit& kit) {
    std::int64_t end = 0;
    for (const auto& hit : hits) {
        const auto& samples = kit.hit(hit.voice, layerFor(hit.velocity), hit.take);
        end = std::max(end, hit.frame + static_cast<std::int64_t>(samples.size()));
    }
    return end;
}

AudioBuffer StemRenderer::render(const std::vector<PlacedHit>& hits,
                                 const std::vector<DrumVoice>& voices, const DrumKit& kit,
                                 std::int64_t frames) {
    const auto n = static_cast<std::size_t>(std::max<std::int64_t>(frames, 0));
    std::vector<double> left(n, 0.0), right(n, 0.0);
    std::vector<const PlacedHit*> mine;
    for (const auto& hit : hits) {
        if (std::find(voices.begin(), voices.end(), hit.voice) != voices.end())
            mine.push_back(&hit);
    }
    for (std::size_t h = 0; h < mine.size(); ++h) {
        const PlacedHit& hit = *mine[h];
        const DrumVoiceInfo& info = drumVoiceInfo(hit.voice);
        const auto& samples = kit.hit(hit.voice, layerFor(hit.velocity), hit.take);
        auto length = static_cast<std::int64_t>(samples.size());
        std::int64_t chokeAt = length;
        // A hit in a nonzero choke group is cut by the first later hit of the same group at a
        // strictly later frame. It plays fully up to that frame and then fades linearly to silence
        // over kChokeFade frames.
        if (info.chokeGroup != 0) {
            for (std::size_t k = h + 1; k < mine.size(); ++k) {
                if (drumVoiceInfo(mine[k]->voice).chokeGroup == info.chokeGroup &&
                    mine[k]->frame > hit.frame) {
                    chokeAt = mine[k]->frame - hit.frame;
                    length = std::min(length, chokeAt + kChokeFade);
                    break;
                }
            }
        }
        // Equal-power pan maps -1…1 to an angle of 0…π/2. The √2 factor gives a centred voice full
        // level on both sides, and pan -1 sends level·√2 left and nothing right.
        const double angle = (info.pan + 1.0) * std::numbers::pi / 4.0;
        // 0.5 velocity gives 0.5^1.25 ≈ 0.42 of the voice gain.
        const double level = info.gain * std::pow(hit.velocity, 1.25);
        const double toLeft = level * std::cos(angle) * std::numbers::sqrt2;
        const double toRight = level * std::sin(angle) * std::numbers::sqrt2;
        for (std::int64_t i = 0; i < length; ++i) {
            const std::int64_t at = hit.frame + i;
            if (at >= frames) break;
            double x = samples[static_cast<std::size_t>(i)];
            if (i >= chokeAt) x *= 1.0 - static_cast<double>(i - chokeAt) / kChokeFade;
            left[static_cast<std::size_t>(at)] += x * toLeft;
            right[static_cast<std::size_t>(at)] += x * toRight;
        }
    }
    addRoom(left, right);

    AudioBuffer buffer(2, frames, DrumSynth::kSampleRate);
    buffer.setFrameLength(frames);
    // The last kEndFade frames fall linearly toward zero; a stem shorter than that fades from
    // frame 0, starting at frames/kEndFade.
    const std::int64_t fadeFrom = std::max<std::int64_t>(0, frames - kEndFade);
    for (std::int64_t i = 0; i < frames; ++i) {
        const double fade =
            i < fadeFrom ? 1.0 : static_cast<double>(frames - i) / static_cast<double>(kEndFade);
        buffer.channel(0)[i] = static_cast<float>(left[static_cast<std::size_t>(i)] * fade);
        buffer.channel(1)[i] = static_cast<float>(right[static_cast<std::size_t>(i)] * fade);
    }
    return buffer;
}

}  // namespace korvane
