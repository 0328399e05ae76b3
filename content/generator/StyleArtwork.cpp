/*
 * Draws a style's artwork into a fixed-size image from its pattern sheet. draw paints a gradient
 * tinted by the accent colour, then a rhythm wheel for groove A: one ring per distinct voice,
 * ticks for beats and bars, and one dot per hit. It then writes the meter and tempo text and draws
 * a lane of busyness bars for each of grooves A, B and C. portrait uses the same palette but takes
 * every random choice from a seeded generator. Both share kPalette and scaled; only draw colours
 * hits by voice.
 */
#include "StyleArtwork.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "Prng.h"

namespace korvane {
namespace {

// Six accent colours: draw picks one by hue modulo six (hue 7 gives the second), portrait picks
// one at random.
constexpr std::array<Rgb, 6> kPalette{{{0.86, 0.32, 0.22},
                                       {0.95, 0.62, 0.18},
                                       {0.25, 0.58, 0.86},
                                       {0.36, 0.78, 0.52},
                                       {0.70, 0.42, 0.88},
                                       {0.90, 0.36, 0.60}}};

// Multiplies every channel by k; a factor below 1 gives a darker accent for the top of the
// background gradient.
Rgb scaled(Rgb c, double k) { return {c.r * k, c.g * k, c.b * k}; }

// Kicks take the style's accent, snare-like voices are near white, hats and cymbals gold, toms
// orange, and any other voice teal.
Rgb colourOf(DrumVoice voice, Rgb accent) {
    switch (voice) {
        case DrumVoice::kKick:
            return accent;
        case DrumVoice::kSnare:
        case DrumVoice::kSideStick:
        case DrumVoice::kBrushTap:
        case DrumVoice::kBrushSweep:
        case DrumVoice::kClap:
            return {0.95, 0.95, 0.92};
        case DrumVoice::kHat:
        case DrumVoice::kHatOpen:
        case DrumVoice::kHatPedal:
        case DrumVoice::kRide:
        case DrumVoice::kRideBell:
        case DrumVoice::kCrash:
            return {0.96, 0.82, 0.40};
        case DrumVoice::kTomHigh:
        case DrumVoice::kTomMid:
        case DrumVoice::kTomFloor:
            return {0.96, 0.55, 0.30};
        default:
            return {0.45, 0.85, 0.82};
    }
}

}  // namespace

PngImage StyleArtwork::draw(const PatternSheet& sheet, const std::string& meter, std::uint64_t bpm,
                            int hue) {
    const Rgb accent = kPalette[static_cast<std::size_t>(hue) % kPalette.size()];
    PngImage image(kWidth, kHeight);
    // Fades from a dark version of the accent at the top to near black at the bottom.
    image.fillVerticalGradient(scaled(accent, 0.32), {0.05, 0.05, 0.07});

    // Rhythm wheel of groove A: time runs clockwise from the top, one ring per instrument.
    const double cx = 150, cy = 150, outer = 122, inner = 44;
    // Every voice that occurs in groove A gets a ring, found by a linear search, so repeated hits
    // of one voice share it.
    const auto& groove = sheet.hits(PatternSheet::Part::kGrooveA);
    std::vector<DrumVoice> rings;
    for (const auto& hit : groove) {
        if (std::find(rings.begin(), rings.end(), hit.voice) == rings.end())
            rings.push_back(hit.voice);
    }
    // Sorting by enum value fixes the ring order whatever order the hits come in; the lowest voice
    // sits on the innermost ring.
    std::sort(rings.begin(), rings.end());
    // Rings spread evenly from 44 to 122 px: five voices give 78 / 4 = 19.5 px apart. A single
    // voice gets spacing 0 and sits on the inner ring, which also avoids dividing by zero.
    const double spacing = rings.size() > 1 ? (outer - inner) / (rings.size() - 1) : 0;
    for (std::size_t r = 0; r < rings.size(); ++r) {
        image.strokeCircle(cx, cy, inner + spacing * r, 1.0, {1, 1, 1}, 0.12);
    }
    const int blockBeats = sheet.blockBeats();
    for (int beat = 0; beat < blockBeats; ++beat) {
        // Subtracting pi/2 puts beat 0 at the top; with y growing downward, angles then run
        // clockwise.
        const double angle = 2 * std::numbers::pi * beat / blockBeats - std::numbers::pi / 2;
        const bool barLine = beat % sheet.beatsPerBar() == 0;
        // Each tick is a row of small discs every half pixel, from 8 px past the outer ring out to
        // 20 px on a bar line and 14 px elsewhere.
        for (double d = outer + 8; d < outer + (barLine ? 20 : 14); d += 0.5) {
            image.fillCircle(cx + d * std::cos(angle), cy + d * std::sin(angle),
                             barLine ? 1.4 : 0.9, {1, 1, 1}, 0.5);
        }
    }
    for (const auto& hit : groove) {
        const auto ring = static_cast<std::size_t>(
            std::find(rings.begin(), rings.end(), hit.voice) - rings.begin());
        // Fractional beats land between ticks: in an 8-beat block, beat 2 gives angle 0, the three
        // o'clock position.
        const double angle = 2 * std::numbers::pi * hit.beat / blockBeats - std::numbers::pi / 2;
        const double radius = inner + spacing * ring;
        const Rgb colour = colourOf(hit.voice, accent);
        // Velocity sets the dot radius: velocity 1 gives 6.5 px. A faint halo 2.5 px larger is
        // drawn first, under the solid dot.
        const double size = 2.0 + 4.5 * hit.velocity;
        image.fillCircle(cx + radius * std::cos(angle), cy + radius * std::sin(angle), size + 2.5,
                         colour, 0.18);
        image.fillCircle(cx + radius * std::cos(angle), cy + radius * std::sin(angle), size, colour,
                         0.9);
    }
    // The hub covers the middle of the wheel with a radius of 0.55 × 44 ≈ 24 px, inside the
    // innermost ring.
    image.fillCircle(cx, cy, inner * 0.55, scaled(accent, 0.9), 0.85);

    // Time signature and tempo.
    const double x = 300;
    // Fits the meter into the 170 px between x and the right margin at 6 px per character per unit
    // of scale, capped at 8: "4/4" gives 170 / 18 ≈ 9.4, which is capped to 8, and "12/8" gives ≈
    // 7.1. The max with 1 keeps an empty meter from dividing by zero.
    const double meterScale =
        std::min(8.0, (kWidth - x - 10) /
                          (6.0 * static_cast<double>(std::max<std::size_t>(meter.size(), 1))));
    image.drawText(x, 44, meter, meterScale, {1, 1, 1}, 0.92);
    image.drawText(x, 116, std::to_string(bpm) + " BPM", 3.2, accent, 0.95);

    // How busy each groove is, sixteenth by sixteenth: the variations side by side.
    const std::array parts{PatternSheet::Part::kGrooveA, PatternSheet::Part::kGrooveB,
                           PatternSheet::Part::kGrooveC};
    // Four slots per beat, one per sixteenth.
    const int slots = blockBeats * 4;
    const double laneWidth = 150;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        std::vector<double> energy(static_cast<std::size_t>(slots), 0.0);
        for (const auto& hit : sheet.hits(parts[p])) {
            // The 1e-6 keeps a beat stored just under a sixteenth (1.2499999 for 1.25) in its own
            // slot, 5 rather than 4. The clamp puts hits outside the block into the first or last
            // slot.
            const int slot = std::clamp(static_cast<int>(hit.beat * 4 + 1e-6), 0, slots - 1);
            energy[static_cast<std::size_t>(slot)] += hit.velocity;
        }
        // The three lanes stack 36 px apart, starting at y = 172.
        const double top = 172 + 36 * p;
        image.drawText(x, top + 4, std::string(1, static_cast<char>('A' + p)), 2.2, {1, 1, 1}, 0.8);
        for (int s = 0; s < slots; ++s) {
            // Summed velocity is capped at 2.5, which fills the full 24 px: a slot summing to 1.25
            // draws 12 px.
            const double h = std::min(energy[static_cast<std::size_t>(s)], 2.5) / 2.5 * 24;
            // The 150 px lane is shared among the slots: 8 beats give 32 slots of about 4.7 px.
            // Each bar is drawn one pixel narrower to leave a gap, but never less than 1 px wide.
            const double w = laneWidth / slots;
            image.fillRect(x + 22 + s * w, top + 26 - h, std::max(w - 1.0, 1.0), h, accent, 0.85);
        }
    }
    return image;
}

// A seed always gives the same picture because every random value comes from rng in a fixed order:
// accent, centre, then four values per stroke. Reordering these calls changes the picture for
// every existing seed.
PngImage StyleArtwork::portrait(std::uint64_t seed) {
    Prng rng(seed);
    const Rgb accent = kPalette[rng.below(kPalette.size())];
    PngImage image(kWidth, kHeight);
    image.fillVerticalGradient(scaled(accent, 0.45), {0.06, 0.06, 0.08});
    // Concentric rings like a drum head seen from above, with a few strokes on it.
    const double cx = kWidth * (0.35 + 0.3 * rng.uniform()), cy = kHeight * 0.5;
    // Nine rings of radius 20 to 132 px, each one thicker and more opaque than the one inside it.
    for (int ring = 0; ring < 9; ++ring) {
        image.strokeCircle(cx, cy, 20.0 + ring * 14.0, 1.5 + ring * 0.3, {1, 1, 1},
                           0.05 + 0.03 * ring);
    }
    for (int stroke = 0; stroke < 24; ++stroke) {
        const double angle = rng.uniform() * 2 * std::numbers::pi;
        // Strokes fall 20 to 140 px from the centre, so some lie outside the outermost ring.
        const double distance = 20 + rng.uniform() * 120;
        image.fillCircle(cx + distance * std::cos(angle), cy + distance * std::sin(angle),
                         2 + 5 * rng.uniform(), accent, 0.5 + 0.4 * rng.uniform());
    }
    return image;
}

}  // namespace korvane
