#pragma once

#include <optional>
#include <string>

namespace korvane {

// What a block's key variation is called on screen.
class VXKeyVariationMapper {
  public:
    VXKeyVariationMapper() = delete;

    // "DRUM A", "DRUM B", "DRUM C" for variations 0, 1, 2; nothing otherwise.
    static std::optional<std::string> keyVariationToString(int keyVariation);
};

}  // namespace korvane
