/*
 * Builds one genre, and recursively its sub-genres, from a descriptor dictionary. The simple
 * members are read first, then the base folder from the layout, the styles, the demo samples, the
 * sub-genres, the cymbal ids and the channel descriptors. Styles and sub-genres get a reference or
 * pointer to this object, so its address must stay fixed for their lifetime. The descriptor list
 * is capped at five instrument channels and always ends in the metronome channel.
 */
#include "VXGenre.h"

#include "model/ContentLayout.h"
#include "model/TimeSignature.h"

namespace korvane {

VXGenre::VXGenre(const Value& dictionary, const ContentLayout& layout, const VXGenre* parentGenre)
    : m_name(values::text(dictionary, "Name").value_or("")),
      m_description(values::text(dictionary, "Description").value_or("")),
      m_folder(values::text(dictionary, "Folder").value_or("")),
      m_file(values::text(dictionary, "File").value_or("")),
      m_pdfFileName(values::text(dictionary, "PDF")),
      m_inspiration(values::text(dictionary, "Inspiration").value_or("")),
      m_parentGenre(parentGenre),
      m_bpm(values::integer(dictionary, "BPM")),
      m_type(values::boolean(dictionary, "Initial") ? 0 : 1),
      m_timeSignature(values::integer(dictionary, "TimeSignature")),
      m_isCadenza(values::boolean(dictionary, "isCadenza")) {
    // Runs in the body, after m_type and m_folder have been read, since the base folder depends on
    // both.
    m_baseFolder = layout.baseFolder(m_type, m_folder);

    const Value& styles = values::array(dictionary, "Styles");
    m_styles.reserve(styles.size());
    for (const Value& style : styles) {
        // Each style gets its position from 0, taken as the count built so far.
        m_styles.push_back(std::make_unique<const VXStyle>(style, *this, m_styles.size(), layout));
    }

    const Value& titles = values::array(dictionary, "TrackSamples");
    m_trackSamples.reserve(titles.size());
    // Each demo file name comes from the genre's file prefix and the sample's position; a title
    // that is no text becomes empty.
    for (std::size_t i = 0; i < titles.size(); ++i) {
        m_trackSamples.emplace_back(values::asText(titles[i]).value_or(""),
                                    ContentLayout::genreDemoFileName(m_file, i),
                                    layout.roots().resources);
    }

    const Value& subGenres = values::array(dictionary, "SubGenres");
    m_subGenres.reserve(subGenres.size());
    for (const Value& subGenre : subGenres) {
        // Sub-genres are built the same way, with this genre as their parent.
        m_subGenres.push_back(std::make_unique<const VXGenre>(subGenre, layout, this));
    }

    for (const Value& id : values::array(dictionary, "Cymbals")) {
        m_cymbalIds.push_back(values::asInteger(id));
    }

    // Entries keep their position even when unreadable, so channel numbers match the folders.
    const Value& descriptors = values::array(dictionary, "Descriptors");
    for (const Value& descriptor : descriptors) {
        // Entries past the fifth are counted, not kept; with seven descriptors, five are kept, two
        // counted, and the metronome makes six.
        if (m_channelDescriptors.size() == kMaxInstrumentChannels) {
            ++m_ignoredChannelCount;
            continue;
        }
        m_channelDescriptors.push_back(values::asText(descriptor).value_or(""));
    }
    // The metronome comes last, so the list always has between one and six entries.
    m_channelDescriptors.emplace_back(kMetronomeChannel);
}

std::uint32_t VXGenre::beatCount() const { return timesignature::beatsPerBlock(m_timeSignature); }

}  // namespace korvane
