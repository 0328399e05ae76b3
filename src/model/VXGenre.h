#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/VXStyle.h"
#include "model/VXTrackSample.h"
#include "platform/ValueReader.h"

namespace korvane {

class ContentLayout;

// A genre of the catalogue, top-level or sub-genre: its channels, tempo, time signature,
// cymbals, styles, demo tracks and where its stems lie. It owns its sub-genres and styles, which
// point back to it, so it can be neither copied nor moved. Immutable after construction: every
// accessor is safe from any thread once the catalogue is loaded.
class VXGenre {
  public:
    // A mixer state has six channel slots, one of them the metronome.
    static constexpr std::size_t kMaxInstrumentChannels = 5;
    static constexpr const char* kMetronomeChannel = "METRONOME";

    // Builds a genre and everything below it from its descriptor dictionary. Missing keys read
    // as absent or empty text, 0, false or an empty list. Instrument channels beyond the fifth
    // are left out (see ignoredChannelCount).
    explicit VXGenre(const Value& dictionary, const ContentLayout& layout,
                     const VXGenre* parentGenre = nullptr);
    VXGenre(const VXGenre&) = delete;
    VXGenre& operator=(const VXGenre&) = delete;

    // thread: any
    const std::string& name() const { return m_name; }
    // thread: any
    const std::string& description() const { return m_description; }
    // Folder of the genre's stems, below its base. thread: any
    const std::string& folder() const { return m_folder; }
    // File-name prefix of the genre's stems and demo tracks. thread: any
    const std::string& file() const { return m_file; }
    // Name of the genre's PDF without extension; nothing when it has none. thread: any
    const std::optional<std::string>& pdfFileName() const { return m_pdfFileName; }
    // thread: any
    const std::string& inspiration() const { return m_inspiration; }
    // thread: any
    const std::vector<std::unique_ptr<const VXGenre>>& subGenres() const { return m_subGenres; }
    // Instrument channels in channel order, then "METRONOME"; channel N is entry N - 1.
    // thread: any
    const std::vector<std::string>& channelDescriptors() const { return m_channelDescriptors; }
    // thread: any
    const std::vector<std::int64_t>& cymbalIds() const { return m_cymbalIds; }
    // thread: any
    const std::vector<std::unique_ptr<const VXStyle>>& styles() const { return m_styles; }
    // The genre's own demo tracks. thread: any
    const std::vector<VXTrackSample>& trackSamples() const { return m_trackSamples; }
    // The owning genre; null for a top-level genre. thread: any
    const VXGenre* parentGenre() const { return m_parentGenre; }
    // Default tempo. thread: any
    std::int64_t bpm() const { return m_bpm; }
    // 0: built-in, stems in the application resources; 1: installed in the library folder.
    // thread: any
    std::int64_t type() const { return m_type; }
    // Time-signature code. thread: any
    std::int64_t timeSignature() const { return m_timeSignature; }
    // thread: any
    bool hasMetronome() const { return m_hasMetronome; }
    // The styles hold cadenzas; screens then keep the block type and genre fixed. thread: any
    bool isCadenza() const { return m_isCadenza; }

    // Beats in one standard two-bar block. thread: any
    std::uint32_t beatCount() const;
    // Absolute folder holding the genre's channel folders. thread: any
    const std::filesystem::path& baseFolder() const { return m_baseFolder; }
    // How many "Descriptors" entries were left out for lack of mixer slots. thread: any
    std::size_t ignoredChannelCount() const { return m_ignoredChannelCount; }

  private:
    std::string m_name;
    std::string m_description;
    std::string m_folder;
    std::string m_file;
    std::optional<std::string> m_pdfFileName;
    std::string m_inspiration;
    std::vector<std::unique_ptr<const VXGenre>> m_subGenres;
    std::vector<std::string> m_channelDescriptors;
    std::vector<std::int64_t> m_cymbalIds;
    std::vector<std::unique_ptr<const VXStyle>> m_styles;
    std::vector<VXTrackSample> m_trackSamples;
    const VXGenre* m_parentGenre = nullptr;
    std::int64_t m_bpm = 0;
    std::int64_t m_type = 1;
    std::int64_t m_timeSignature = 0;
    bool m_hasMetronome = true;
    bool m_isCadenza = false;
    std::filesystem::path m_baseFolder;
    std::size_t m_ignoredChannelCount = 0;
};

}  // namespace korvane
