/*
 * Builds the genre catalogue from a property-list descriptor and answers lookups by sub-genre name
 * and style number. Both constructors and load read the descriptor through readDescriptor, which
 * turns anything that is not an array into nothing. build makes one VXGenre per entry, sorts them
 * by name and reports over-long channel lists on the warnings stream. Lookups walk genres, then
 * sub-genres, then styles in that sorted order and return the first match. The pointers they
 * return are owned by the unique_ptrs in m_genres.
 */
#include "GenreCatalogue.h"

#include <algorithm>

#include "platform/PropertyList.h"

namespace korvane {
namespace {

void reportIgnoredChannels(const VXGenre& genre, std::ostream& warnings) {
    if (genre.ignoredChannelCount() > 0) {
        // The printed count is the number of channels the descriptor listed: the used maximum plus
        // the ignored ones.
        warnings << "korvane: genre \"" << genre.name() << "\" lists "
                 << VXGenre::kMaxInstrumentChannels + genre.ignoredChannelCount()
                 << " instrument channels; only the first " << VXGenre::kMaxInstrumentChannels
                 << " are used\n";
    }
    // The recursion reports sub-genres at every depth, not only the top level.
    for (const auto& subGenre : genre.subGenres()) reportIgnoredChannels(*subGenre, warnings);
}

std::optional<Value> readDescriptor(const ContentLayout& layout) {
    std::optional<Value> descriptor = readPropertyList(layout.genreDescriptorPath());
    if (!descriptor || !descriptor->is_array()) return std::nullopt;
    return descriptor;
}

}  // namespace

GenreCatalogue::GenreCatalogue(const StorageRoots& roots, std::ostream& warnings)
    : m_layout(roots) {
    if (auto descriptor = readDescriptor(m_layout)) build(*descriptor, warnings);
}

GenreCatalogue::GenreCatalogue(const StorageRoots& roots, const Value& descriptor,
                               std::ostream& warnings)
    : m_layout(roots) {
    build(descriptor, warnings);
}

std::optional<GenreCatalogue> GenreCatalogue::load(const StorageRoots& roots,
                                                   std::ostream& warnings) {
    const ContentLayout layout(roots);
    std::optional<Value> descriptor = readDescriptor(layout);
    if (!descriptor) return std::nullopt;
    // The descriptor is read here so that a missing one can give nothing; the layout made above
    // serves only that read, and the constructor builds its own.
    return GenreCatalogue(roots, *descriptor, warnings);
}

void GenreCatalogue::build(const Value& descriptor, std::ostream& warnings) {
    // Checked again because the descriptor constructor can be called directly with any value.
    if (!descriptor.is_array()) return;
    m_genres.reserve(descriptor.size());
    for (const Value& dictionary : descriptor) {
        m_genres.push_back(std::make_unique<const VXGenre>(dictionary, m_layout));
    }
    // std::string compares bytes as unsigned values: uppercase sorts before lowercase.
    std::stable_sort(m_genres.begin(), m_genres.end(),
                     [](const auto& a, const auto& b) { return a->name() < b->name(); });
    // Reported after sorting, so the warnings come out in name order.
    for (const auto& genre : m_genres) reportIgnoredChannels(*genre, warnings);
}

const VXGenre* GenreCatalogue::genreByName(std::string_view name) const {
    for (const auto& genre : m_genres) {
        for (const auto& subGenre : genre->subGenres()) {
            // Only sub-genre names are compared; a top-level genre's own name never matches.
            if (subGenre->name() == name) return subGenre.get();
        }
    }
    return nullptr;
}

const VXStyle* GenreCatalogue::styleByNumber(const Value& number) const {
    return styleByNumber(values::asInteger(number));
}

const VXStyle* GenreCatalogue::styleByNumber(std::int64_t number) const {
    // Style numbers are kept unsigned; compare in that form so any stored number can be found.
    const auto wanted = static_cast<std::uint64_t>(number);
    for (const auto& genre : m_genres) {
        for (const auto& subGenre : genre->subGenres()) {
            for (const auto& style : subGenre->styles()) {
                if (style->number() == wanted) return style.get();
            }
        }
    }
    return nullptr;
}

}  // namespace korvane
