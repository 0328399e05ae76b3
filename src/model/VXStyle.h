#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/VXTrackSample.h"
#include "platform/ValueReader.h"

namespace korvane {

class ContentLayout;
class VXGenre;

// One drum style of a genre: its tempo, time signature, image and demo tracks. Owned by its
// genre, which it points back to; immutable after construction, so every accessor is safe from
// any thread once the catalogue is loaded.
class VXStyle {
  public:
    // Builds a style from its descriptor dictionary; `indexInGenre` is its position in the
    // genre's styles. Missing keys read as 0 or an empty list.
    VXStyle(const Value& dictionary, const VXGenre& genre, std::size_t indexInGenre,
            const ContentLayout& layout);
    VXStyle(const VXStyle&) = delete;
    VXStyle& operator=(const VXStyle&) = delete;

    // Time-signature code. thread: any
    std::int64_t timeSignature() const { return m_timeSignature; }
    // Tempo of the style's recordings. thread: any
    std::uint64_t bpm() const { return m_bpm; }
    // "<Number>.png". thread: any
    const std::string& imageName() const { return m_imageName; }
    // thread: any
    std::uint64_t number() const { return m_number; }
    // thread: any
    const std::vector<VXTrackSample>& trackSamples() const { return m_trackSamples; }
    // The owning genre. thread: any
    const VXGenre& genre() const { return *m_genre; }
    // Position in the genre's styles, from 0. thread: any
    std::size_t indexInGenre() const { return m_indexInGenre; }
    // Beats in one standard two-bar block; a bar holds half of them. thread: any
    std::uint32_t beatCount() const;

  private:
    std::int64_t m_timeSignature = 0;
    std::uint64_t m_bpm = 0;
    std::string m_imageName;
    std::uint64_t m_number = 0;
    std::vector<VXTrackSample> m_trackSamples;
    const VXGenre* m_genre;
    std::size_t m_indexInGenre;
};

}  // namespace korvane
