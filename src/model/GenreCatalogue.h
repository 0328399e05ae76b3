#pragma once

#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

#include "model/ContentLayout.h"
#include "model/VXGenre.h"
#include "model/VXStyle.h"
#include "platform/StorageRoots.h"
#include "platform/ValueReader.h"

namespace korvane {

// Every genre, sub-genre and style the application can play, read once from the genre
// descriptor, with the content layout their files follow. Nothing in it changes after
// construction, so its records may be read from any thread and pointers to them stay valid for
// the catalogue's life (moving the catalogue keeps them valid too).
class GenreCatalogue {
  public:
    // Reads <resources>/GenreDescriptor.plist (XML or binary). A missing or unreadable file
    // gives an empty catalogue. Content faults are reported on `warnings`.
    explicit GenreCatalogue(const StorageRoots& roots, std::ostream& warnings = std::cerr);
    // Builds from a descriptor already in hand: an array of genre dictionaries; anything else
    // gives an empty catalogue.
    GenreCatalogue(const StorageRoots& roots, const Value& descriptor,
                   std::ostream& warnings = std::cerr);
    // As the first constructor, but nothing when the descriptor is missing, unreadable or not an
    // array, for callers that must tell that apart from an empty catalogue.
    static std::optional<GenreCatalogue> load(const StorageRoots& roots,
                                              std::ostream& warnings = std::cerr);

    // Top-level genres by name in byte order (uppercase before lowercase). thread: any
    const std::vector<std::unique_ptr<const VXGenre>>& genres() const { return m_genres; }
    // The first sub-genre, in catalogue order, named exactly `name`; top-level genres are not
    // candidates. thread: any
    const VXGenre* genreByName(std::string_view name) const;
    // The first style of a sub-genre, in catalogue order, with this number; styles listed
    // directly on a top-level genre are not searched. `number` is read as an integer, as a
    // document stores it (number or text). thread: any
    const VXStyle* styleByNumber(const Value& number) const;
    const VXStyle* styleByNumber(std::int64_t number) const;

    // thread: any
    const ContentLayout& layout() const { return m_layout; }

  private:
    void build(const Value& descriptor, std::ostream& warnings);

    ContentLayout m_layout;
    std::vector<std::unique_ptr<const VXGenre>> m_genres;
};

}  // namespace korvane
