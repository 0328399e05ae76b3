#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace korvane {

// A loop practised faster (or slower) pass by pass: from `startBpm`, `stepBpm` more every
// `everyPasses` passes of the loop, never beyond `limitBpm` (a ceiling when the step rises, a
// floor when it falls). The tempo changes only where the loop wraps. thread: any
struct TempoTrainer {
    double startBpm = 0.0;
    double stepBpm = 0.0;
    std::int64_t everyPasses = 1;
    double limitBpm = 0.0;

    bool operator==(const TempoTrainer&) const = default;

    // "START:STEP/N:LIMIT", e.g. "80:+4/2:120" (from 80 BPM, 4 more every 2 passes, up to 120)
    // or "120:-5/1:90"; the refusal names what is wrong.
    static std::variant<TempoTrainer, std::string> parse(std::string_view text);
    // The same text back ("80:+4/2:120").
    std::string text() const;

    // The tempo of pass `pass` (from 0).
    double bpmForPass(std::int64_t pass) const;
    // The first pass played at the limit; nothing when the step is 0.
    std::optional<std::int64_t> firstPassAtLimit() const;
};

// Frames of `beats` beats at `bpm`, rounded once: a pass lasts exactly its beats at its tempo,
// so no error carries from one pass to the next. 0 for no beats or no tempo. thread: any
std::int64_t framesForBeats(std::int64_t beats, double bpm, std::int64_t sampleRate);

}  // namespace korvane
