#pragma once

#include <cstdint>
#include <string>

namespace korvane {

// Time-signature codes as stored per genre and per style: how they are shown, the tag that
// names their cymbal and silence files, and how many beats make one standard block.
namespace timesignature {

// A standard block is two bars: every block length and bar count is worked out from this.
inline constexpr std::uint32_t kBarsPerBlock = 2;
// The signature assumed for an unknown code: 4/4.
inline constexpr std::uint32_t kDefaultBeatsPerBar = 4;
inline constexpr std::uint32_t kDefaultBeatsPerBlock = kDefaultBeatsPerBar * kBarsPerBlock;

// Beats of one bar of a standard block `blockBeats` long (whole-number division; 0 for none).
constexpr std::uint32_t beatsPerBarIn(std::uint32_t blockBeats) {
    return blockBeats / kBarsPerBlock;
}

// "4/4", "6/8", … for codes 0 to 6; empty text for any other code.
std::string displayName(std::int64_t code);
// "4-4", "6-8", …; 12/8 (code 3) shares "4-4"; empty text for any other code.
std::string fileTag(std::int64_t code);
// Beats in one bar: 4, 6, 3, 4, 5, 6, 7 for codes 0 to 6; 4 for any other code.
std::uint32_t beatsPerBar(std::int64_t code);
// Beats in one standard block: two of those bars.
std::uint32_t beatsPerBlock(std::int64_t code);

}  // namespace timesignature
}  // namespace korvane
