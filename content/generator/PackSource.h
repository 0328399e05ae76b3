#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "DrumVoice.h"
#include "platform/ValueReader.h"

namespace korvane {

// The sources of the content pack as read from content/catalogue.json: the genre descriptor
// (genres, sub-genres, styles in descriptor form) plus what only the generator needs — each
// style's pattern sheet, the arrangements of the demo tracks, and which voices each named
// channel carries.
class PackSource {
  public:
    struct StyleExtras {
        std::filesystem::path patternFile;
        std::vector<std::string> demos;  // arrangement names, one per demo title
    };
    struct GenreExtras {
        std::vector<std::string> demos;
    };

    // thread: any
    static std::optional<PackSource> load(const std::filesystem::path& catalogueFile,
                                          std::string* error);

    // The array of genre dictionaries written as GenreDescriptor.plist. thread: any
    const Value& descriptor() const { return m_descriptor; }
    // Voices a channel of this name carries; the first channel of a genre also takes every
    // kit piece no other channel claims. thread: any
    const std::map<std::string, std::vector<DrumVoice>>& channelVoices() const {
        return m_channelVoices;
    }
    // thread: any
    const StyleExtras* style(std::uint64_t number) const;
    // thread: any
    const GenreExtras* genre(const std::string& name) const;
    // The arrangement text of a demo, or nothing. thread: any
    const std::string* arrangement(const std::string& name) const;
    // Author written into every demo document. thread: any
    const std::string& demoAuthor() const { return m_demoAuthor; }
    // Entries of Biography.plist (Name, Content, Image). thread: any
    const Value& biography() const { return m_biography; }
    // Pattern sheets and texts are named relative to this folder. thread: any
    const std::filesystem::path& folder() const { return m_folder; }

  private:
    std::filesystem::path m_folder;
    Value m_descriptor = Value::array();
    Value m_biography = Value::array();
    std::string m_demoAuthor;
    std::map<std::string, std::vector<DrumVoice>> m_channelVoices;
    std::map<std::uint64_t, StyleExtras> m_styles;
    std::map<std::string, GenreExtras> m_genres;
    std::map<std::string, std::string> m_arrangements;
};

}  // namespace korvane
