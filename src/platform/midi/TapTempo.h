#pragma once

#include <array>
#include <cstddef>
#include <optional>

namespace korvane {

// Tempo from taps, on a key, on the tempo control or from a pad: four or more taps, each
// within two seconds of the one before, give the tempo of their mean spacing. A later tap
// starts counting again. Owned by one thread at a time.
class TapTempo {
  public:
    static constexpr std::size_t kTapsNeeded = 4;
    static constexpr double kForgetAfterSeconds = 2.0;
    // The mean is taken over the latest taps only, so a player can drift into a new tempo.
    static constexpr std::size_t kTapsKept = 8;

    // A tap at `seconds` on any steady clock; the tempo in beats per minute once enough taps
    // came. thread: owner
    std::optional<double> tap(double seconds);
    void reset() { m_count = 0; }
    std::size_t tapCount() const { return m_count; }

    // The speed factor the tempo control would set for `bpm` in a style of `styleBpm`: whole
    // beats per minute, within half to one and a half times the style's tempo. 1.0 for a style
    // without a tempo. thread: any
    static double speedFor(double bpm, double styleBpm);

  private:
    std::array<double, kTapsKept> m_taps{};
    std::size_t m_count = 0;  // taps in the current run, up to kTapsKept kept
};

}  // namespace korvane
