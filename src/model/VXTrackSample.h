#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace korvane {

// A demo track: a track document shipped in the application resources, listed by a genre or
// a style. Immutable after construction.
class VXTrackSample {
  public:
    // `resources` is the application resources folder the document is looked up in.
    VXTrackSample(std::string title, std::string fileName, std::filesystem::path resources);

    // Text shown to the user. thread: any
    const std::string& title() const { return m_title; }
    // Resource name without the "kvd" extension. thread: any
    const std::string& fileName() const { return m_fileName; }
    // The document in the resources, or nothing when the application has no such file.
    // thread: any
    std::optional<std::filesystem::path> fullPath() const;

  private:
    std::string m_title;
    std::string m_fileName;
    std::filesystem::path m_resources;
};

}  // namespace korvane
