#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

// Block types as stored in a block's `blockType`.
inline constexpr int kBlockTypeNormal = 0;
inline constexpr int kBlockTypeFillA = 1;
inline constexpr int kBlockTypeFillB = 2;
inline constexpr int kBlockTypeFillC = 3;
inline constexpr int kBlockTypeEnding = 4;
inline constexpr int kBlockTypeSpacer = 5;  // silent beats

// Which stem a block plays and what its type is called on screen.
class VXBlockTypeMapper {
  public:
    VXBlockTypeMapper() = delete;

    // Stem index of fills and endings: 4, 6, 13 for fill B, fill C and ending, 2 for anything
    // else; the length does not matter. thread: any
    static int fileIndexForBlockType(int blockType, std::uint32_t beatCount);
    // Stem index of a normal block by its key: grooves A, B, C for keys 0, 1, 2 (their short
    // versions at one beat or less), the ending for key 4, groove A for any other key.
    // thread: any
    static int fileIndexForKeyType(int key, std::uint32_t beatCount);
    // True for the three fills. thread: any
    static bool blockTypeIsFill(int blockType);
    // Short names ("NORMAL", "A (FILL)", …); nothing outside the normal to ending types.
    static std::optional<std::string> blockTypeToStringForChordBlock(int blockType);
    // Timeline labels, padded with their spaces; nothing outside the normal to ending types.
    static std::optional<std::string> blockTypeToString(int blockType);
};

}  // namespace korvane
