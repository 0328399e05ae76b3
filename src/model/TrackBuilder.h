#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <vector>

#include "model/VXTrackComment.h"

namespace korvane {

class VXTrack;
class VXTrackItem;

// A track seen as named sections: each bar comment starts a section that runs to the next one.
// Sections are copied, pasted and deleted here without touching the track; `buildTrack` then
// writes them back into the same track object. Tracks built here hold at most 360 bars.
// thread: main
class TrackBuilder {
  public:
    using Section = std::vector<std::shared_ptr<VXTrackItem>>;

    static constexpr std::uint64_t kBarLimit = 360;
    static constexpr const char* kStartName = "Start";

    enum class PasteResult { Pasted, NothingCopied, LimitReached };
    enum class DeleteResult { Deleted, LastSection, NoSuchRow };

    // The comments that start sections: the first one of each bar with any text but spaces,
    // in bar order.
    static std::vector<VXTrackComment> sectionNames(const VXTrack& track);

    // Cuts `track` into sections by its comments, `beatsPerBar` beats to a bar. Null without a
    // track, with fewer than one beat per bar, or when sections and names do not pair up.
    // `log` hears the progress lines (the standard log when null).
    static std::unique_ptr<TrackBuilder> createWith(std::shared_ptr<VXTrack> track,
                                                    std::uint32_t beatsPerBar,
                                                    std::ostream* log = nullptr);

    const std::shared_ptr<VXTrack>& track() const { return m_track; }
    std::uint32_t beatsPerBar() const { return m_beatsPerBar; }
    // One name per section, in order; row i of the list shows comments()[i].
    const std::vector<VXTrackComment>& comments() const { return m_comments; }
    const std::vector<Section>& sections() const { return m_sections; }
    std::size_t sectionCount() const { return m_sections.size(); }

    // Beats in all sections; each computation logs "Track Builder Progress: <total> / <limit>".
    std::uint64_t totalBeats() const;
    // 360 bars in beats.
    std::uint64_t beatLimit() const { return kBarLimit * m_beatsPerBar; }

    // Remembers section `row` for pasting; a row past the end is ignored.
    void copySection(std::size_t row);
    bool hasCopy() const { return m_copy.has_value(); }
    // A duplicate of the copied section (blocks duplicated through their dictionary form) at
    // `position` (0 … count; above row r is r, below it r + 1). Nothing changes unless Pasted.
    PasteResult pasteAt(std::size_t position);
    // Removes section `row`; the last remaining one stays.
    DeleteResult deleteSection(std::size_t row);

    // Writes the sections back: each name moves to the bar its section starts on (whole bars,
    // counted per section), the track gets these names as its comments and the blocks of all
    // sections in order. Returns the same track.
    std::shared_ptr<VXTrack> buildTrack();

  private:
    TrackBuilder(std::shared_ptr<VXTrack> track, std::uint32_t beatsPerBar, std::ostream* log);
    void cut();
    static std::uint64_t beatsOf(const Section& section);

    std::shared_ptr<VXTrack> m_track;
    std::uint32_t m_beatsPerBar;
    std::ostream* m_log;
    std::vector<VXTrackComment> m_comments;
    std::vector<Section> m_sections;
    // The section last copied: its name and its very blocks, kept after its row is deleted.
    std::optional<std::pair<VXTrackComment, Section>> m_copy;
};

}  // namespace korvane
