/*
 * Builds a drum style from its descriptor dictionary. The image name and each demo's file name are
 * derived from the style number through ContentLayout. Demo documents are looked up in the
 * resources folder of the layout passed in.
 */
#include "VXStyle.h"

#include "model/ContentLayout.h"
#include "model/TimeSignature.h"
#include "model/VXGenre.h"

namespace korvane {

VXStyle::VXStyle(const Value& dictionary, const VXGenre& genre, std::size_t indexInGenre,
                 const ContentLayout& layout)
    : m_timeSignature(values::integer(dictionary, "TimeSignature")),
      m_bpm(static_cast<std::uint64_t>(values::integer(dictionary, "BPM"))),
      m_number(static_cast<std::uint64_t>(values::integer(dictionary, "Number"))),
      m_genre(&genre),
      m_indexInGenre(indexInGenre) {
    m_imageName = ContentLayout::styleImageName(m_number);
    const Value& titles = values::array(dictionary, "TrackSamples");
    m_trackSamples.reserve(titles.size());
    // Titles that are not text become empty strings. The index j is passed to the file-name
    // builder, so the list order decides which demo file each title gets.
    for (std::size_t j = 0; j < titles.size(); ++j) {
        // Only the first demo has its own file; every later title shares the "b" document.
        m_trackSamples.emplace_back(values::asText(titles[j]).value_or(""),
                                    ContentLayout::styleDemoFileName(genre.file(), m_number, j),
                                    layout.roots().resources);
    }
}

std::uint32_t VXStyle::beatCount() const { return timesignature::beatsPerBlock(m_timeSignature); }

}  // namespace korvane
