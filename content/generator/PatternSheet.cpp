/*
 * Parses a drum pattern sheet made of setting lines (meter, steps, swing, humanize, kit) followed
 * by bracketed sections for seven parts. Each section holds rows made of a voice name and a grid
 * with one mark per step. Every part covers a block of two bars: grooves repeat their rows across
 * it, fills are right-aligned to its end, and the ending is left-aligned. Each mark becomes timed
 * hits carrying a beat position, a velocity and a grace offset, and is also kept in a per-part
 * grid of marks. Fills declared over a groove then take that groove's hits and marks up to the
 * fill's start, and each part's hits are sorted by beat.
 */
#include "PatternSheet.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

namespace korvane {
namespace {

struct MeterInfo {
    std::string_view name;
    int beatsPerBar;
};

// Beats per bar as the application counts them: 12/8 has four (dotted) beats, 6/8 six.
constexpr std::array<MeterInfo, 7> kMeters{
    {{"4/4", 4}, {"12/8", 4}, {"3/4", 3}, {"6/8", 6}, {"5/4", 5}, {"6/4", 6}, {"7/4", 7}}};

// Indexed by Part, so the enum's order must match this list, because partNamed and partName
// convert between the two by position.
constexpr std::array<std::string_view, PatternSheet::kPartCount> kPartNames{
    "A", "fill A", "B", "fill B", "C", "fill C", "ending"};

// Strips spaces, tabs and carriage returns from both ends, so a sheet with CRLF line endings reads
// the same as one with LF.
std::string trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> result;
    std::istringstream stream{std::string(text)};
    for (std::string word; stream >> word;) result.push_back(word);
    return result;
}

// Accepts only text that is a number in full; trailing characters, as in "4x", fail.
std::optional<double> number(std::string_view text) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// One grid cell: the strokes it holds as (fraction of the step, velocity, grace offset).
struct Stroke {
    double fraction;
    double velocity;
    double offsetMs;
};

// 'r' splits the step into two strokes and 'z' into three. 'f' and 'F' add a soft grace stroke 22
// ms before the main stroke at the same position. A digit n gives velocity n/9, so '9' matches
// 'X'. '.' and '-' give an empty cell, and an unknown mark gives nothing.
std::optional<std::vector<Stroke>> strokesOf(char cell) {
    switch (cell) {
        case '.':
        case '-':
            return std::vector<Stroke>{};
        case 'o':
            return std::vector<Stroke>{{0, 0.30, 0}};
        case 'x':
            return std::vector<Stroke>{{0, 0.70, 0}};
        case 'X':
            return std::vector<Stroke>{{0, 1.00, 0}};
        case 'r':
            return std::vector<Stroke>{{0, 0.50, 0}, {0.5, 0.45, 0}};
        case 'R':
            return std::vector<Stroke>{{0, 0.85, 0}, {0.5, 0.80, 0}};
        case 'z':
            return std::vector<Stroke>{{0, 0.45, 0}, {1.0 / 3, 0.40, 0}, {2.0 / 3, 0.45, 0}};
        case 'f':
            return std::vector<Stroke>{{0, 0.28, -22}, {0, 0.80, 0}};
        case 'F':
            return std::vector<Stroke>{{0, 0.35, -22}, {0, 1.00, 0}};
        default:
            break;
    }
    if (cell >= '1' && cell <= '9') return std::vector<Stroke>{{0, (cell - '0') / 9.0, 0}};
    return std::nullopt;
}

// Grooves repeat their rows to fill the block, fills end on its last step, and the ending starts
// at step 0.
enum class Placement { kRepeat, kFromEnd, kFromStart };

struct Section {
    PatternSheet::Part part;
    Placement placement;
    std::optional<PatternSheet::Part> over;  // groove played before a fill
    int line;
    // Each row's cells hold the strokes of one step; rowMarks and rowLines run parallel to rows.
    std::vector<std::pair<DrumVoice, std::vector<std::vector<Stroke>>>> rows;
    std::vector<std::string> rowMarks;
    std::vector<int> rowLines;
};

std::optional<PatternSheet::Part> partNamed(std::string_view name) {
    for (std::size_t i = 0; i < kPartNames.size(); ++i) {
        if (kPartNames[i] == name) return static_cast<PatternSheet::Part>(i);
    }
    return std::nullopt;
}

bool isGroove(PatternSheet::Part part) {
    return part == PatternSheet::Part::kGrooveA || part == PatternSheet::Part::kGrooveB ||
           part == PatternSheet::Part::kGrooveC;
}

}  // namespace

std::string_view PatternSheet::partName(Part part) {
    return kPartNames[static_cast<std::size_t>(part)];
}

// Returns the distinct voices over every part, in DrumVoice order because they pass through a set.
std::vector<DrumVoice> PatternSheet::voices() const {
    std::set<DrumVoice> used;
    for (const auto& part : m_parts) {
        for (const auto& hit : part) used.insert(hit.voice);
    }
    return {used.begin(), used.end()};
}

std::optional<PatternSheet> PatternSheet::load(const std::filesystem::path& file,
                                               std::string* error) {
    // The file is read in binary, and trim later removes any carriage return.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (error) *error = file.string() + ": cannot be read";
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return parse(text.str(), file.string(), error);
}

std::optional<PatternSheet> PatternSheet::parse(std::string_view text, const std::string& source,
                                                std::string* error) {
    auto fail = [&](int line, const std::string& why) -> std::optional<PatternSheet> {
        if (error) *error = source + ":" + std::to_string(line) + ": " + why;
        return std::nullopt;
    };

    PatternSheet sheet;
    int stepsPerBeat = 0;
    double swing = 0.5;
    std::vector<Section> sections;

    std::istringstream lines{std::string(text)};
    std::string raw;
    int lineNumber = 0;
    while (std::getline(lines, raw)) {
        ++lineNumber;
        // Everything after '#' is a comment, and a blank or comment-only line is skipped.
        const std::string line = trim(raw.substr(0, raw.find('#')));
        if (line.empty()) continue;

        if (line.front() == '[') {
            if (line.back() != ']') return fail(lineNumber, "section header needs a closing ]");
            const std::string header = trim(std::string_view(line).substr(1, line.size() - 2));
            std::string name = header;
            std::optional<Part> over;
            // " over " is six characters long, so the groove name starts at at + 6; for example,
            // "[fill B over A]" names fill B played over groove A.
            if (const auto at = header.find(" over "); at != std::string::npos) {
                name = trim(std::string_view(header).substr(0, at));
                over = partNamed(trim(std::string_view(header).substr(at + 6)));
                if (!over || !isGroove(*over)) {
                    return fail(lineNumber, "a fill can only be played over groove A, B or C");
                }
            }
            const auto part = partNamed(name);
            if (!part) {
                return fail(lineNumber, "unknown section '" + name +
                                            "' (A, B, C, fill A, fill B, fill C, ending)");
            }
            // Together with the check above, this lets only fill headers carry "over".
            if (over && (isGroove(*part) || *part == Part::kEnding)) {
                return fail(lineNumber, "only fills are played over a groove");
            }
            for (const auto& section : sections) {
                if (section.part == *part) return fail(lineNumber, "section '" + name + "' twice");
            }
            const Placement placement = isGroove(*part)          ? Placement::kRepeat
                                        : *part == Part::kEnding ? Placement::kFromStart
                                                                 : Placement::kFromEnd;
            sections.push_back({*part, placement, over, lineNumber, {}, {}, {}});
            continue;
        }

        const auto tokens = words(line);
        // Until the first header, each line is a setting of exactly two words; a repeated setting
        // overwrites the earlier one.
        if (sections.empty()) {
            if (tokens.size() != 2) return fail(lineNumber, "expected '<setting> <value>'");
            const std::string& key = tokens[0];
            const std::string& value = tokens[1];
            if (key == "meter") {
                const auto meter = std::find_if(kMeters.begin(), kMeters.end(),
                                                [&](const auto& m) { return m.name == value; });
                if (meter == kMeters.end()) return fail(lineNumber, "unknown meter " + value);
                sheet.m_meter = value;
                sheet.m_beatsPerBar = meter->beatsPerBar;
            } else if (key == "steps") {
                const auto steps = number(value);
                // Rejects fractions, so "4.5" fails while "4" and "4.0" pass.
                if (!steps || *steps < 1 || *steps > 12 || *steps != static_cast<int>(*steps)) {
                    return fail(lineNumber, "steps per beat must be a whole number from 1 to 12");
                }
                stepsPerBeat = static_cast<int>(*steps);
            } else if (key == "swing") {
                const auto ratio = number(value);
                if (!ratio || *ratio < 0.5 || *ratio > 0.75) {
                    return fail(lineNumber, "swing is a ratio from 0.5 (straight) to 0.75");
                }
                swing = *ratio;
            } else if (key == "humanize") {
                const auto ms = number(value);
                if (!ms || *ms < 0 || *ms > 15) {
                    return fail(lineNumber, "humanize is from 0 to 15 milliseconds");
                }
                sheet.m_humanizeMs = *ms;
            } else if (key == "kit") {
                sheet.m_kit = value;
            } else {
                return fail(lineNumber, "unknown setting '" + key + "'");
            }
            continue;
        }

        // After a header, each line is a row: the first word names a voice, and the remaining
        // words are joined into one grid, with '|' used only for readability.
        if (tokens.size() < 2) return fail(lineNumber, "expected '<voice> <grid>'");
        const auto voice = drumVoiceNamed(tokens[0]);
        if (!voice) return fail(lineNumber, "unknown voice '" + tokens[0] + "'");
        std::vector<std::vector<Stroke>> cells;
        std::string marks;
        for (std::size_t i = 1; i < tokens.size(); ++i) {
            for (char c : tokens[i]) {
                if (c == '|') continue;
                auto strokes = strokesOf(c);
                if (!strokes) return fail(lineNumber, std::string("unknown grid mark '") + c + "'");
                cells.push_back(std::move(*strokes));
                // '-' is stored as '.' so that the grid marks use one form for an empty step.
                marks.push_back(c == '-' ? '.' : c);
            }
        }
        sections.back().rows.emplace_back(*voice, std::move(cells));
        sections.back().rowMarks.push_back(std::move(marks));
        sections.back().rowLines.push_back(lineNumber);
    }

    // Zero here means no meter line was read; steps per beat is checked the same way.
    if (sheet.m_beatsPerBar == 0) return fail(lineNumber, "the sheet names no meter");
    if (stepsPerBeat == 0) return fail(lineNumber, "the sheet names no steps per beat");

    // A block is two bars, so 4/4 with 4 steps per beat gives 2 * 4 * 4 = 32 steps.
    const int blockSteps = 2 * sheet.m_beatsPerBar * stepsPerBeat;
    sheet.m_stepsPerBeat = stepsPerBeat;
    sheet.m_swing = swing;
    // The row of `voice` in a part's grid, made on first use.
    auto gridRow = [&](Part part, DrumVoice voice) -> std::string& {
        auto& rows = sheet.m_grids[static_cast<std::size_t>(part)];
        for (auto& row : rows) {
            if (row.voice == voice) return row.marks;
        }
        // A new row starts as all '.' across the whole block, so later writes can index any step.
        rows.push_back({voice, std::string(static_cast<std::size_t>(blockSteps), '.')});
        return rows.back().marks;
    };
    // Swing delays every second step of a pair; it needs an even grid.
    const bool swung = swing != 0.5 && stepsPerBeat % 2 == 0;
    // Maps a step, possibly fractional, to a beat. With swing, the first step of each pair lasts
    // 2*swing steps and the second takes the rest. At swing 0.6 and 4 steps per beat, step 1 lands
    // at 1.2/4 = 0.3 beats instead of 0.25, while step 2 stays at 0.5. With an odd step count the
    // swing setting has no effect.
    auto beatOf = [&](double step) {
        const double pair = std::floor(step / 2.0);
        double within = step - pair * 2.0;
        if (swung)
            within = within < 1.0 ? within * 2.0 * swing
                                  : 2.0 * swing + (within - 1.0) * 2.0 * (1.0 - swing);
        return (pair * 2.0 + within) / stepsPerBeat;
    };

    for (const auto& section : sections) {
        auto& hits = sheet.m_parts[static_cast<std::size_t>(section.part)];
        if (section.placement == Placement::kFromEnd) {
            std::size_t longest = 0;
            for (const auto& row : section.rows) longest = std::max(longest, row.second.size());
            // Records where the fill's longest row starts; a 6-step fill in a 32-step block starts
            // at step 26.
            sheet.m_fillStarts[static_cast<std::size_t>(section.part)] =
                blockSteps - static_cast<int>(std::min<std::size_t>(longest, blockSteps));
        }
        for (std::size_t r = 0; r < section.rows.size(); ++r) {
            const auto& [voice, cells] = section.rows[r];
            const int length = static_cast<int>(cells.size());
            // A groove row's length must divide the block: in 32 steps a row of 8 repeats 4 times,
            // while a row of 12 fails. Fills and the ending only need to fit.
            if (length == 0 || length > blockSteps ||
                (section.placement == Placement::kRepeat && blockSteps % length != 0)) {
                return fail(
                    section.rowLines[r],
                    "a row of " + std::to_string(length) + " steps does not fit a block of " +
                        std::to_string(blockSteps) + " steps" +
                        (section.placement == Placement::kRepeat ? " (grooves repeat rows, so "
                                                                   "their length must divide it)"
                                                                 : ""));
            }
            // A shorter fill row starts later, so every fill row ends on the block's last step.
            const int first = section.placement == Placement::kFromEnd ? blockSteps - length : 0;
            const int repeats = section.placement == Placement::kRepeat ? blockSteps / length : 1;
            std::string& marks = gridRow(section.part, voice);
            for (int rep = 0; rep < repeats; ++rep) {
                for (int i = 0; i < length; ++i) {
                    const int step = first + rep * length + i;
                    marks[static_cast<std::size_t>(step)] =
                        section.rowMarks[r][static_cast<std::size_t>(i)];
                    // Each stroke's beat comes from its fractional step, so an 'r' at step 3 also
                    // hits at step 3.5.
                    for (const auto& stroke : cells[static_cast<std::size_t>(i)]) {
                        hits.push_back({voice, beatOf(step + stroke.fraction), stroke.offsetMs,
                                        stroke.velocity});
                    }
                }
            }
        }
        // This check comes after the row loop, which does nothing for an empty section.
        if (section.rows.empty()) return fail(section.line, "section has no rows");
    }

    // All seven parts are required, and the error points at the sheet's last line.
    for (std::size_t i = 0; i < kPartNames.size(); ++i) {
        const auto part = static_cast<Part>(i);
        const bool present = std::any_of(sections.begin(), sections.end(),
                                         [&](const auto& s) { return s.part == part; });
        if (!present)
            return fail(lineNumber,
                        "the sheet has no section [" + std::string(kPartNames[i]) + "]");
    }

    // A fill over a groove plays the groove until its longest row starts.
    for (const auto& section : sections) {
        // This loop runs after every section is placed, so the groove's hits exist whatever order
        // the sections appear in.
        if (!section.over) continue;
        std::size_t fillSteps = 0;
        for (const auto& row : section.rows) fillSteps = std::max(fillSteps, row.second.size());
        // The small margin drops groove hits that land exactly on the fill's start, even with
        // rounding in beatOf.
        const double fillStart = beatOf(blockSteps - static_cast<int>(fillSteps)) - 1e-9;
        auto& hits = sheet.m_parts[static_cast<std::size_t>(section.part)];
        for (const auto& hit : sheet.m_parts[static_cast<std::size_t>(*section.over)]) {
            if (hit.beat < fillStart) hits.push_back(hit);
        }
        const auto grooveSteps = static_cast<std::size_t>(blockSteps) - fillSteps;
        // Groove marks fill the grid only before the longest fill row, so no fill mark is
        // overwritten; a groove voice absent from the fill gets its row here.
        for (const auto& groove : sheet.m_grids[static_cast<std::size_t>(*section.over)]) {
            std::string& marks = gridRow(section.part, groove.voice);
            for (std::size_t step = 0; step < grooveSteps; ++step) marks[step] = groove.marks[step];
        }
    }

    // A stable sort keeps the order of hits on equal beats, so a flam's grace stroke stays before
    // its main stroke.
    for (auto& hits : sheet.m_parts) {
        std::stable_sort(hits.begin(), hits.end(),
                         [](const auto& a, const auto& b) { return a.beat < b.beat; });
    }
    return sheet;
}

}  // namespace korvane
