#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {
class VXStyle;
}

namespace korvane::cli {

// Tempo as a musician gives it, in beats per minute, turned into the player's speed factor of a
// style, within the range of the tempo control: half to one and a half times the style's tempo,
// in whole beats per minute.
class Tempo {
  public:
    static constexpr double kSlowestShare = 0.5;
    static constexpr double kFastestShare = 1.5;
    // The range the --speed option takes.
    static constexpr double kMinSpeed = 0.5;
    static constexpr double kMaxSpeed = 2.0;

    struct Range {
        std::int64_t slowest = 0;
        std::int64_t fastest = 0;
    };
    static Range range(std::uint32_t styleBpm);

    // The speed factor for `bpm` in the style, or the refusal naming the range.
    static std::optional<double> speedFor(std::int64_t bpm, const VXStyle& style,
                                          std::string* refusal);

    // The tempo the track plays at: the style's tempo times the speed, in whole beats per
    // minute rounded as the app's tempo display rounds it.
    static std::int64_t bpmAt(std::uint32_t styleBpm, double speed);

    // Which note a beat (and so the BPM) counts in a time signature: "eighth note" in 6/8,
    // "dotted quarter note" in 12/8, "quarter note" otherwise.
    static std::string beatNote(std::int64_t timeSignatureCode);

    // "m:ss" (or "h:mm:ss") of whole seconds, rounded down.
    static std::string clock(double seconds);
};

}  // namespace korvane::cli
