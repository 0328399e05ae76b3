#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ValueReader.h"

namespace korvane {

// Builds a demo track document from a short arrangement text such as
//   "[Intro !drums] A fA/4 [Verse] A A B fB/4 [End] end"
// Blocks: A, B, C (grooves, one block long unless "/beats" follows), fA, fB, fC (fills, one bar),
// end (ending, one bar), rest (silent beats, one bar unless "/beats" follows). "[Name]" puts a
// comment on the bar where the next block starts; "!drums" keeps only the first channel up in that
// section's blocks, "!soft" turns every channel down. "|" may separate bars for reading and means
// nothing.
class DemoDocument {
  public:
    struct Context {
        std::string title;
        std::string author;
        std::string genreName;
        std::uint64_t styleNumber = 0;
        int beatsPerBar = 4;
        std::size_t instrumentChannels = 1;  // the metronome follows them
    };

    // The document as one JSON object, or nothing with `error` set. thread: any
    static std::optional<Value> build(std::string_view arrangement, const Context& context,
                                      std::string* error);
};

}  // namespace korvane
