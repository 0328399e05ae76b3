/*
 * Reads, writes and evaluates tempo-trainer settings of the form "START:STEP/N:LIMIT", and
 * converts beats at a tempo to frames. parse finds the three separators in order and reads four
 * numbers. It then checks the tempo range, the pass count, the step and whether the limit lies in
 * the step's direction, returning the first refusal as text. bpmForPass and firstPassAtLimit both
 * count whole steps as passes divided by N, so they agree on where the limit is reached.
 */
#include "model/TempoTrainer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

namespace korvane {
namespace {

constexpr double kLowestBpm = 20.0;
constexpr double kHighestBpm = 400.0;
constexpr std::int64_t kMostPassesPerStep = 1000;

std::optional<double> number(std::string_view text) {
    // from_chars refuses a leading '+', so it is stripped to let "+4" read as 4. Infinite and NaN
    // values are refused.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Default stream formatting shows 80 as "80" and 4.5 as "4.5", which keeps text() close to what
// was typed.
std::string shown(double bpm) {
    std::ostringstream out;
    out << bpm;
    return out.str();
}

}  // namespace

std::variant<TempoTrainer, std::string> TempoTrainer::parse(std::string_view text) {
    const std::string expected = "give START:STEP/N:LIMIT, e.g. 80:+4/2:120";
    const std::size_t first = text.find(':');
    // Each separator is searched after the one before it, so the order is enforced. "80:4:2/120"
    // has no ':' after its '/' and is refused.
    const std::size_t slash = text.find('/', first == std::string_view::npos ? 0 : first);
    const std::size_t second = text.find(':', slash == std::string_view::npos ? 0 : slash);
    if (first == std::string_view::npos || slash == std::string_view::npos ||
        second == std::string_view::npos) {
        return expected;
    }
    const auto start = number(text.substr(0, first));
    const auto step = number(text.substr(first + 1, slash - first - 1));
    const auto every = number(text.substr(slash + 1, second - slash - 1));
    const auto limit = number(text.substr(second + 1));
    if (!start || !step || !every || !limit) return expected;
    for (const double bpm : {*start, *limit}) {
        if (bpm < kLowestBpm || bpm > kHighestBpm) {
            return "tempo " + shown(bpm) + " is outside " + shown(kLowestBpm) + " to " +
                   shown(kHighestBpm) + " BPM";
        }
    }
    // N must be whole: "80:+4/1.5:120" is refused here.
    if (*every < 1 || *every > kMostPassesPerStep || std::floor(*every) != *every) {
        return "every N passes: N is a whole number from 1 to " +
               std::to_string(kMostPassesPerStep);
    }
    if (*step == 0.0) return "a step of 0 would never change the tempo";
    if (*step > 0 && *limit < *start) {
        return "rising from " + shown(*start) + " BPM, the ceiling " + shown(*limit) +
               " is below the start";
    }
    if (*step < 0 && *limit > *start) {
        return "falling from " + shown(*start) + " BPM, the floor " + shown(*limit) +
               " is above the start";
    }
    return TempoTrainer{*start, *step, static_cast<std::int64_t>(*every), *limit};
}

std::string TempoTrainer::text() const {
    return shown(startBpm) + ":" + (stepBpm > 0 ? "+" : "") + shown(stepBpm) + "/" +
           std::to_string(everyPasses) + ":" + shown(limitBpm);
}

double TempoTrainer::bpmForPass(std::int64_t pass) const {
    // Passes are divided in whole numbers before the step applies. For 80:+4/2:120, pass 5 gives 2
    // steps, so 88 BPM. Pass 25 gives 12 steps, so 128 BPM, which is held to 120.
    const auto steps = static_cast<double>(std::max<std::int64_t>(pass, 0) /
                                           std::max<std::int64_t>(everyPasses, 1));
    const double bpm = startBpm + stepBpm * steps;
    return stepBpm >= 0 ? std::min(bpm, limitBpm) : std::max(bpm, limitBpm);
}

std::optional<std::int64_t> TempoTrainer::firstPassAtLimit() const {
    if (stepBpm == 0.0) return std::nullopt;
    // The steps needed are rounded up, then multiplied by N. For 80:+3/2:120, 40/3 is 13.3, so 14
    // steps, first reached at pass 28. Pass 26 plays 119 and pass 28 plays 122, held to 120.
    const double steps = std::ceil((limitBpm - startBpm) / stepBpm);
    return static_cast<std::int64_t>(std::max(steps, 0.0)) * std::max<std::int64_t>(everyPasses, 1);
}

std::int64_t framesForBeats(std::int64_t beats, double bpm, std::int64_t sampleRate) {
    if (beats <= 0 || !(bpm > 0.0) || sampleRate <= 0) return 0;
    // For example, 8 beats at 120 BPM and 44100 Hz come to 176400 frames.
    return std::llround(static_cast<double>(beats) * 60.0 * static_cast<double>(sampleRate) / bpm);
}

}  // namespace korvane
