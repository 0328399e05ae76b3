#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DrumVoice.h"

namespace korvane {

// One stroke of a pattern, before humanisation.
struct PatternHit {
    DrumVoice voice;
    double beat;      // from the start of the block
    double offsetMs;  // grace notes sit a few milliseconds before their beat
    double velocity;  // 0 … 1
};

// One instrument's line of a part as written in its sheet: a mark per grid step of the whole
// block ('.' for a rest), grooves repeated to the block's end, fills placed at the end after the
// groove they are played over, the ending from the top.
struct PatternRow {
    DrumVoice voice;
    std::string marks;
};

// The drum patterns of one style, read from a small text grid: grooves A/B/C, their fills and
// the ending, each one two-bar block long. The format is described in content/patterns/README.
class PatternSheet {
  public:
    enum class Part { kGrooveA, kFillA, kGrooveB, kFillB, kGrooveC, kFillC, kEnding };
    static constexpr std::size_t kPartCount = 7;

    // Parses a sheet; on a fault returns nothing and sets `error` to "<source>:<line>: <why>".
    // thread: any
    static std::optional<PatternSheet> parse(std::string_view text, const std::string& source,
                                             std::string* error);
    // thread: any
    static std::optional<PatternSheet> load(const std::filesystem::path& file, std::string* error);

    // "4/4", "12/8", "3/4", "6/8", "5/4", "6/4" or "7/4". thread: any
    const std::string& meter() const { return m_meter; }
    // thread: any
    int beatsPerBar() const { return m_beatsPerBar; }
    // thread: any
    int blockBeats() const { return 2 * m_beatsPerBar; }
    // Largest timing deviation, in milliseconds, a player adds. thread: any
    double humanizeMs() const { return m_humanizeMs; }
    // Name of the kit tuning the sheet asks for. thread: any
    const std::string& kit() const { return m_kit; }
    // Strokes of a part in time order. thread: any
    const std::vector<PatternHit>& hits(Part part) const {
        return m_parts[static_cast<std::size_t>(part)];
    }
    // Grid steps per beat (12/8: per dotted beat, 6/8: per eighth). thread: any
    int stepsPerBeat() const { return m_stepsPerBeat; }
    // Delay of every second step, 0.5 when straight. thread: any
    double swing() const { return m_swing; }
    // The part as a grid, one row per voice in the order the sheet first names them; the same
    // strokes `hits` gives, before the timing of swing and grace notes. thread: any
    const std::vector<PatternRow>& grid(Part part) const {
        return m_grids[static_cast<std::size_t>(part)];
    }
    // The grid step a fill's own strokes start at (the groove it is played over comes before);
    // 0 for grooves and the ending. thread: any
    int fillStartStep(Part part) const { return m_fillStarts[static_cast<std::size_t>(part)]; }
    // Every voice the sheet plays. thread: any
    std::vector<DrumVoice> voices() const;

    // "A", "fill A", … "ending". thread: any
    static std::string_view partName(Part part);

  private:
    std::string m_meter;
    int m_beatsPerBar = 0;
    double m_humanizeMs = 4.0;
    std::string m_kit = "studio";
    int m_stepsPerBeat = 0;
    double m_swing = 0.5;
    std::array<std::vector<PatternHit>, kPartCount> m_parts;
    std::array<std::vector<PatternRow>, kPartCount> m_grids;
    std::array<int, kPartCount> m_fillStarts{};
};

}  // namespace korvane
