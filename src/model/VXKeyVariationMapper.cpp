/*
 * Turns a key variation number into its on-screen drum label; numbers outside 0 to 2 get no label.
 */
#include "VXKeyVariationMapper.h"

namespace korvane {

std::optional<std::string> VXKeyVariationMapper::keyVariationToString(int keyVariation) {
    switch (keyVariation) {
        case 0:
            return "DRUM A";
        case 1:
            return "DRUM B";
        case 2:
            return "DRUM C";
        default:
            return std::nullopt;
    }
}

}  // namespace korvane
