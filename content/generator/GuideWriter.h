#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "DrumVoice.h"
#include "PatternSheet.h"

namespace korvane {

// The groove guide of a sub-genre as a PDF: for each style two landscape pages of drum grids
// (grooves A to C, then the fills and the ending) read from the same pattern sheets that make
// the stems, with tempo, time signature and the mixer channel of every instrument. Written with
// Qt's PDF writer; needs a QGuiApplication (the offscreen platform will do).
class GuideWriter {
  public:
    struct Style {
        std::uint64_t number = 0;
        std::uint64_t bpm = 0;
        std::string meter;  // "4/4", "12/8", …
        const PatternSheet* sheet = nullptr;
        std::map<DrumVoice, std::string> channelOf;  // the channel descriptor each voice plays on
    };
    struct Guide {
        std::string genreName;   // the sub-genre
        std::string parentName;  // its top-level genre
        std::vector<Style> styles;
    };

    // The finished document, byte for byte the same for the same guide. thread: main
    static std::string render(const Guide& guide);
    // Names the drawing font; false when the condensed face is missing (a default is used).
    // thread: main
    static bool loadFonts();
    // "Hi-hat", "Snare", … thread: any
    static std::string voiceTitle(DrumVoice voice);
};

}  // namespace korvane
