/*
 * Checks each timesignature lookup against a table of codes: display name, file tag, beats per
 * block and beats per bar. Codes 0 to 6 map to their signatures, with 12/8 sharing the 4/4 tag and
 * beat counts; unknown codes such as 9 and -1 get empty strings and fall back to 4/4 beat counts.
 */
#include <gtest/gtest.h>

#include "model/TimeSignature.h"

namespace korvane {
namespace {

TEST(TimeSignature, TableOfCodes) {
    struct Case {
        std::int64_t code;
        const char* shown;
        const char* tag;
        std::uint32_t beats;
        std::uint32_t barBeats;
    };
    for (const Case& c : {Case{0, "4/4", "4-4", 8, 4},
                          {1, "6/8", "6-8", 12, 6},
                          {2, "3/4", "3-4", 6, 3},
                          {3, "12/8", "4-4", 8, 4},
                          {4, "5/4", "5-4", 10, 5},
                          {5, "6/4", "6-4", 12, 6},
                          {6, "7/4", "7-4", 14, 7},
                          {9, "", "", 8, 4},
                          {-1, "", "", 8, 4}}) {
        EXPECT_EQ(timesignature::displayName(c.code), c.shown) << c.code;
        EXPECT_EQ(timesignature::fileTag(c.code), c.tag) << c.code;
        EXPECT_EQ(timesignature::beatsPerBlock(c.code), c.beats) << c.code;
        // A block is two bars, and a bar of a block's length is the signature's bar.
        EXPECT_EQ(timesignature::beatsPerBar(c.code), c.barBeats) << c.code;
        // beatsPerBarIn sees only the block length, so 6/8 and 6/4, both 12-beat blocks, must both
        // give 6.
        EXPECT_EQ(timesignature::beatsPerBarIn(c.beats), c.barBeats) << c.code;
    }
}

}  // namespace
}  // namespace korvane
