#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "model/TimelineEditor.h"
#include "model/VXTrackComment.h"
#include "model/VXTrackItem.h"

namespace korvane {
class VXTrack;
}

namespace korvane::cli {

// An arrangement typed as words, the way a musician says it: "[Intro] A*2 [Verse] A*4 Bfill1
// rest:4 Aend". A, B, C are grooves of that variation; the suffixes fill1 to fill3 and end make
// fills and endings; ":N" sets a block's beats, "*N" repeats a word, "rest:N" is N silent beats
// and "[Name]" names the section starting on the bar where the next word starts.
class ArrangementWords {
  public:
    static constexpr std::uint32_t kMaxRepeats = 999;
    // What the track builder and the timeline allow a bar comment.
    static constexpr std::size_t kMaxSectionName = TimelineEditor::kMaxCommentLength;

    struct Arrangement {
        std::vector<std::shared_ptr<VXTrackItem>> items;
        std::vector<VXTrackComment> comments;
    };

    // The blocks and section comments of `text` for a style of `beatsPerBlock` (the default
    // and longest block; a rest may be as long as the style's spacers) and `beatsPerBar`; or the
    // refusal, naming the word, its position and the limit it passed.
    static std::variant<Arrangement, std::string> parse(std::string_view text,
                                                        std::uint32_t beatsPerBlock,
                                                        std::uint32_t beatsPerBar);

    // The track in the same words: repeats folded into "*N", each section name (first comment
    // of a bar, as the track builder takes them) before the first block starting on or after
    // its bar.
    static std::string print(const VXTrack& track, std::uint32_t beatsPerBlock,
                             std::uint32_t beatsPerBar);

    // One block as a word ("Bfill1", "A:4", "rest:2").
    static std::string word(const VXTrackItem& item, std::uint32_t beatsPerBlock);

    // The section comments the track builder would make sections of: the first non-blank
    // comment of each bar, by bar.
    static std::vector<VXTrackComment> sections(const VXTrack& track);
};

}  // namespace korvane::cli
