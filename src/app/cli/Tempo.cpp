/*
 * Converts a requested BPM into a style's speed factor within the tempo control's range, and
 * formats related text.
 */
#include "cli/Tempo.h"

#include <cmath>
#include <cstdio>

#include "model/TempoRounding.h"
#include "model/VXStyle.h"

namespace korvane::cli {

Tempo::Range Tempo::range(std::uint32_t styleBpm) {
    // The tempo control rounds to whole beats per minute, halves away from zero.
    return {std::lround(kSlowestShare * styleBpm), std::lround(kFastestShare * styleBpm)};
}

std::optional<double> Tempo::speedFor(std::int64_t bpm, const VXStyle& style,
                                      std::string* refusal) {
    const Range allowed = range(style.bpm());
    // A style with no tempo is refused outright, its range being 0 to 0, which also keeps the
    // division below from dividing by zero.
    if (style.bpm() == 0 || bpm < allowed.slowest || bpm > allowed.fastest) {
        if (refusal != nullptr) {
            *refusal = "--bpm " + std::to_string(bpm) + " is outside " +
                       std::to_string(allowed.slowest) + " to " + std::to_string(allowed.fastest) +
                       " for style " + std::to_string(style.number()) + " (" +
                       std::to_string(style.bpm()) + " BPM)";
        }
        return std::nullopt;
    }
    // For example, --bpm 90 on a 120 BPM style gives speed 0.75.
    return static_cast<double>(bpm) / static_cast<double>(style.bpm());
}

std::int64_t Tempo::bpmAt(std::uint32_t styleBpm, double speed) {
    return TempoRounding::wholeBpm(styleBpm, speed);
}

std::string Tempo::beatNote(std::int64_t timeSignatureCode) {
    if (timeSignatureCode == 1) return "eighth note";
    if (timeSignatureCode == 3) return "dotted quarter note";
    return "quarter note";
}

std::string Tempo::clock(double seconds) {
    // NaN, infinity and negatives show as 0:00; the cast truncates fractions.
    const auto whole = static_cast<long long>(std::isfinite(seconds) && seconds > 0 ? seconds : 0);
    char text[32];
    // 3725 seconds becomes 1:02:05, and 125 becomes 2:05.
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                      whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    }
    return text;
}

}  // namespace korvane::cli
