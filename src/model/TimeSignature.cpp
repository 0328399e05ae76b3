/*
 * Maps a time-signature code, used directly as an index into a fixed table, to its shown name, its
 * file tag and its beats per bar. A code outside the table gets empty text and the default beats
 * per bar.
 */
#include "TimeSignature.h"

#include <array>

namespace korvane::timesignature {
namespace {

struct Entry {
    const char* shown;
    const char* tag;
    std::uint32_t beatsPerBar;
};

// The row's position is the code, so the rows must not be reordered. 12/8 shares the 4-4 tag and
// counts 4 beats to the bar.
constexpr std::array<Entry, 7> kTable{{
    {"4/4", "4-4", 4},
    {"6/8", "6-8", 6},
    {"3/4", "3-4", 3},
    {"12/8", "4-4", 4},
    {"5/4", "5-4", 5},
    {"6/4", "6-4", 6},
    {"7/4", "7-4", 7},
}};

const Entry* find(std::int64_t code) {
    // Negative codes and codes past the table's end find nothing.
    if (code < 0 || code >= static_cast<std::int64_t>(kTable.size())) return nullptr;
    return &kTable[static_cast<std::size_t>(code)];
}

}  // namespace

std::string displayName(std::int64_t code) {
    const Entry* e = find(code);
    return e ? e->shown : "";
}

std::string fileTag(std::int64_t code) {
    const Entry* e = find(code);
    return e ? e->tag : "";
}

std::uint32_t beatsPerBar(std::int64_t code) {
    const Entry* e = find(code);
    return e ? e->beatsPerBar : kDefaultBeatsPerBar;
}

// For example, code 1 (6/8) gives 6 × 2 = 12 beats.
std::uint32_t beatsPerBlock(std::int64_t code) { return beatsPerBar(code) * kBarsPerBlock; }

}  // namespace korvane::timesignature
