#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/StorageRoots.h"

namespace korvane {

class VXGenre;
class VXStyle;

// Where every piece of content lies and how it is named: the genre descriptor, the stems of
// built-in and installed genres, metronome, count-in, cymbal and silence audio, images, PDFs
// and demo documents. Nothing else builds these paths. Paths are returned whether or not the
// file exists; a missing audio file plays as silence. Immutable after construction.
class ContentLayout {
  public:
    // Each style owns this many consecutive stem indices per channel.
    static constexpr std::uint64_t kStemsPerStyle = 13;

    explicit ContentLayout(StorageRoots roots);

    // thread: any
    const StorageRoots& roots() const { return m_roots; }

    // <resources>/GenreDescriptor.plist. thread: any
    std::filesystem::path genreDescriptorPath() const;
    // Folder holding a genre's channel folders: <resources>/<Folder> for a built-in genre
    // (type 0), <library>/Genres/<Folder> for an installed one (any other type). thread: any
    std::filesystem::path baseFolder(std::int64_t genreType, const std::string& folder) const;

    // "<base>/<File> ch<N> <DESC>", N counted from 1. thread: any
    static std::filesystem::path channelFolder(const std::filesystem::path& base,
                                               const std::string& file, std::size_t channelNumber,
                                               const std::string& descriptor);
    // "<channel folder>/<File> <DESC>_<I>.m4a". thread: any
    static std::filesystem::path stemFile(const std::filesystem::path& channelFolder,
                                          const std::string& file, const std::string& descriptor,
                                          std::uint64_t stemIndex);
    // Stem `stemIndex` of the channel at `channelIndex` (from 0) below the genre's base folder;
    // nothing when the genre has no such channel. thread: any
    static std::optional<std::filesystem::path> stemPath(const VXGenre& genre,
                                                         std::size_t channelIndex,
                                                         std::uint64_t stemIndex);
    // 13 × the style's position in its genre + the block's file index (1 to 13). thread: any
    static std::uint64_t stemIndex(const VXStyle& style, std::uint32_t fileIndex);

    // Metronome of a style: "Drum<Number> 2 BAR.m4a", "… 1 BAR END.m4a", "… 1 BEAT.m4a".
    // thread: any
    std::filesystem::path metronomeTwoBarPath(std::uint64_t styleNumber) const;
    std::filesystem::path metronomeEndingPath(std::uint64_t styleNumber) const;
    std::filesystem::path metronomeOneBeatPath(std::uint64_t styleNumber) const;
    // The count-in shares the ending metronome's file. thread: any
    std::filesystem::path countInPath(std::uint64_t styleNumber) const;

    // "<BPM> BPM <TS>", naming cymbal and silence files by the playing style. thread: any
    static std::string tempoTag(std::uint64_t bpm, std::int64_t timeSignature);
    // <resources>/CYMBAL <id> <tempo tag>.m4a. thread: any
    std::filesystem::path cymbalPath(std::int64_t cymbalId, const VXStyle& style) const;
    // <resources>/SILENCE <tempo tag>.m4a. thread: any
    std::filesystem::path silencePath(const VXStyle& style) const;

    // "<Number>.png". thread: any
    static std::string styleImageName(std::uint64_t styleNumber);
    // <resources>/<image name>. thread: any
    std::filesystem::path styleImagePath(const VXStyle& style) const;
    // <resources>/<PDF>.pdf, or nothing when the genre names no PDF. thread: any
    std::optional<std::filesystem::path> genrePdfPath(const VXGenre& genre) const;

    // "<File>-<Number>a" for the first demo of a style, "<File>-<Number>b" for every later one.
    // thread: any
    static std::string styleDemoFileName(const std::string& file, std::uint64_t styleNumber,
                                         std::size_t position);
    // "<File>-<position + 1>". thread: any
    static std::string genreDemoFileName(const std::string& file, std::size_t position);
    // <resources>/<file name>.kvd. thread: any
    static std::filesystem::path demoPath(const std::filesystem::path& resources,
                                          const std::string& fileName);

  private:
    std::filesystem::path resource(const std::string& name) const;

    StorageRoots m_roots;
};

}  // namespace korvane
