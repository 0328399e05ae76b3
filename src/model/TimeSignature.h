#pragma once

#include <cstdint>
#include <string>

namespace korvane {

// Time-signature codes as stored per genre and per style: how they are shown, the tag that
// names their cymbal and silence files, and how many beats make one standard two-bar block.
namespace timesignature {

// "4/4", "6/8", … for codes 0 to 6; empty text for any other code.
std::string displayName(std::int64_t code);
// "4-4", "6-8", …; 12/8 (code 3) shares "4-4"; empty text for any other code.
std::string fileTag(std::int64_t code);
// Beats in one two-bar block: 8, 12, 6, 8, 10, 12, 14 for codes 0 to 6; 8 for any other code.
std::uint32_t beatsPerBlock(std::int64_t code);

}  // namespace timesignature
}  // namespace korvane
