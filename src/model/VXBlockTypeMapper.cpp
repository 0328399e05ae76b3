/*
 * Maps block types and keys to stem file indices and to screen names through fixed switches;
 * nothing is stored and the class cannot be built.
 */
#include "VXBlockTypeMapper.h"

namespace korvane {

// Fill A, normal, spacer and any unknown type all give 2; the beat count is ignored.
int VXBlockTypeMapper::fileIndexForBlockType(int blockType, std::uint32_t /*beatCount*/) {
    switch (blockType) {
        case kBlockTypeFillB:
            return 4;
        case kBlockTypeFillC:
            return 6;
        case kBlockTypeEnding:
            return 13;
        default:
            return 2;
    }
}

int VXBlockTypeMapper::fileIndexForKeyType(int key, std::uint32_t beatCount) {
    // A block of 0 or 1 beats counts as short. Example: key 1 gives 9 at one beat and 3 at eight;
    // key 4 gives 13 at any length; key 3 falls to 1.
    const bool isShort = beatCount <= 1;
    switch (key) {
        case 0:
            return isShort ? 7 : 1;
        case 1:
            return isShort ? 9 : 3;
        case 2:
            return isShort ? 11 : 5;
        case 4:
            return 13;
        default:
            return 1;
    }
}

// Ending and spacer are not fills.
bool VXBlockTypeMapper::blockTypeIsFill(int blockType) {
    return blockType == kBlockTypeFillA || blockType == kBlockTypeFillB ||
           blockType == kBlockTypeFillC;
}

// The spacer type, 5, gives nothing here, like any unknown value.
std::optional<std::string> VXBlockTypeMapper::blockTypeToStringForChordBlock(int blockType) {
    switch (blockType) {
        case kBlockTypeNormal:
            return "NORMAL";
        case kBlockTypeFillA:
            return "A (FILL)";
        case kBlockTypeFillB:
            return "B (FILL)";
        case kBlockTypeFillC:
            return "C (FILL)";
        case kBlockTypeEnding:
            return "END";
        default:
            return std::nullopt;
    }
}

// As above, the spacer and unknown types give nothing.
std::optional<std::string> VXBlockTypeMapper::blockTypeToString(int blockType) {
    switch (blockType) {
        case kBlockTypeNormal:
            return "   NORMAL   ";
        case kBlockTypeFillA:
            return "DRUM A (FILL)";
        case kBlockTypeFillB:
            return "DRUM B (FILL)";
        case kBlockTypeFillC:
            return "DRUM C (FILL)";
        case kBlockTypeEnding:
            return "     END     ";
        default:
            return std::nullopt;
    }
}

}  // namespace korvane
