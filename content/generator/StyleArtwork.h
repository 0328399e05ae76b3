#pragma once

#include <cstdint>
#include <string>

#include "PatternSheet.h"
#include "PngImage.h"

namespace korvane {

// The picture of a style: its groove A drawn as a rhythm wheel (one ring per instrument, one
// dot per stroke), the time signature and tempo, and how busy grooves A, B and C are.
class StyleArtwork {
  public:
    static constexpr int kWidth = 480;
    static constexpr int kHeight = 300;

    // `hue` picks the colour family (one per top-level genre). thread: any
    static PngImage draw(const PatternSheet& sheet, const std::string& meter, std::uint64_t bpm,
                         int hue);
    // An abstract picture for a biography entry, varied by `seed`. thread: any
    static PngImage portrait(std::uint64_t seed);
};

}  // namespace korvane
