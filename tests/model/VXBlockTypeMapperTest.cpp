/*
 * Checks how block types, keys and beat counts map to file indices, display labels and fill flags,
 * each test looping over a table of cases. Failing inputs are streamed into the failure message.
 * The key-variation mapper is checked the same way. The descriptions a VXTrackItem builds are
 * compared with the mapper output for the same value, so item text must stay in step with the
 * mappers.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "model/VXBlockTypeMapper.h"
#include "model/VXKeyVariationMapper.h"
#include "model/VXTrackItem.h"

namespace korvane {
namespace {

// Fills and the ending map to one fixed index at every length, from 0 beats up to the largest
// 32-bit count. Normal, spacer and out-of-range types such as -1 all get 2.
TEST(VXBlockTypeMapper, FileIndexOfFillsAndEndingsIgnoresLength) {
    struct Case {
        int blockType;
        int fileIndex;
    };
    for (const Case& c : {Case{kBlockTypeFillA, 2}, Case{kBlockTypeFillB, 4},
                          Case{kBlockTypeFillC, 6}, Case{kBlockTypeEnding, 13},
                          Case{kBlockTypeNormal, 2}, Case{kBlockTypeSpacer, 2}, Case{-1, 2}}) {
        for (std::uint32_t beats : {0u, 1u, 2u, 8u, 4294967295u})
            EXPECT_EQ(VXBlockTypeMapper::fileIndexForBlockType(c.blockType, beats), c.fileIndex)
                << c.blockType << " " << beats;
    }
}

TEST(VXBlockTypeMapper, FileIndexOfNormalBlocksByKeyAndLength) {
    struct Case {
        int key;
        int longIndex;   // more than one beat
        int shortIndex;  // one beat or less
    };
    // Only keys 0 to 2 depend on length: key 0 gives 1 for long blocks and 7 for short ones. Key 4
    // gives 13 either way, and every other listed key, including -1 and 12, gives 1.
    const Case cases[] = {{0, 1, 7},  {1, 3, 9},  {2, 5, 11}, {3, 1, 1}, {4, 13, 13},
                          {5, 1, 1},  {6, 1, 1},  {7, 1, 1},  {8, 1, 1}, {9, 1, 1},
                          {10, 1, 1}, {11, 1, 1}, {-1, 1, 1}, {12, 1, 1}};
    for (const Case& c : cases) {
        // Zero beats counts as short, the same as one beat, so the split is between 1 and 2 beats.
        for (std::uint32_t beats : {0u, 1u})
            EXPECT_EQ(VXBlockTypeMapper::fileIndexForKeyType(c.key, beats), c.shortIndex)
                << c.key << " " << beats;
        for (std::uint32_t beats : {2u, 8u, 4294967295u})
            EXPECT_EQ(VXBlockTypeMapper::fileIndexForKeyType(c.key, beats), c.longIndex)
                << c.key << " " << beats;
    }
}

TEST(VXBlockTypeMapper, NamesAndFills) {
    struct Case {
        int blockType;
        bool fill;
        std::optional<std::string> label;
        std::optional<std::string> shortName;
    };
    // The long labels carry padding spaces while the chord-block names are trimmed. The spacer and
    // unknown types have neither and are not fills.
    const Case cases[] = {
        {kBlockTypeNormal, false, "   NORMAL   ", "NORMAL"},
        {kBlockTypeFillA, true, "DRUM A (FILL)", "A (FILL)"},
        {kBlockTypeFillB, true, "DRUM B (FILL)", "B (FILL)"},
        {kBlockTypeFillC, true, "DRUM C (FILL)", "C (FILL)"},
        {kBlockTypeEnding, false, "     END     ", "END"},
        {kBlockTypeSpacer, false, std::nullopt, std::nullopt},
        {-1, false, std::nullopt, std::nullopt},
        {6, false, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VXBlockTypeMapper::blockTypeIsFill(c.blockType), c.fill) << c.blockType;
        EXPECT_EQ(VXBlockTypeMapper::blockTypeToString(c.blockType), c.label) << c.blockType;
        EXPECT_EQ(VXBlockTypeMapper::blockTypeToStringForChordBlock(c.blockType), c.shortName)
            << c.blockType;
        // An item's block type description must equal the chord-block name for its type, including
        // no value for types without one.
        EXPECT_EQ(VXTrackItem(0, 0, c.blockType, 8).blockTypeDescription(), c.shortName);
    }
}

TEST(VXKeyVariationMapper, NamesAndLabelLetters) {
    struct Case {
        int keyVariation;
        std::optional<std::string> name;
        std::string letter;
    };
    // Only variations 0 to 2 have names; any other variation has no name.
    const Case cases[] = {{0, "DRUM A", "A"},
                          {1, "DRUM B", "B"},
                          {2, "DRUM C", "C"},
                          {3, std::nullopt, ""},
                          {-1, std::nullopt, ""}};
    for (const Case& c : cases) {
        EXPECT_EQ(VXKeyVariationMapper::keyVariationToString(c.keyVariation), c.name);
        // The item's description is the single letter for its variation, and empty text where the
        // variation has no name.
        EXPECT_EQ(VXTrackItem(0, c.keyVariation, 0, 8).trackItemDescription(), c.letter);
    }
}

}  // namespace
}  // namespace korvane
