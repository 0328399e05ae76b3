/*
 * Builds every content path by appending names as text to a storage root: single files through
 * resource, genre stems through baseFolder, channelFolder and stemFile. File names combine style
 * numbers, channel descriptors and a tempo tag into fixed patterns; nothing here checks that a
 * file exists.
 */
#include "ContentLayout.h"

#include <utility>

#include "model/TimeSignature.h"
#include "model/VXGenre.h"
#include "model/VXStyle.h"

namespace korvane {
namespace fs = std::filesystem;
namespace {

// Names are appended as text, so a name that starts with a slash stays below its folder
// instead of replacing it, as "<base>/<name>" formatting does.
fs::path below(const fs::path& base, const std::string& name) {
    // With base "/res" and name "/x" the result is "/res//x", where operator/ would give "/x"; a
    // base already ending in a slash gets no second one.
    std::string joined = base.native();
    if (joined.empty() || joined.back() != '/') joined += '/';
    return fs::path(joined + name);
}

}  // namespace

ContentLayout::ContentLayout(StorageRoots roots) : m_roots(std::move(roots)) {}

fs::path ContentLayout::resource(const std::string& name) const {
    return below(m_roots.resources, name);
}

fs::path ContentLayout::genreDescriptorPath() const { return resource("GenreDescriptor.plist"); }

fs::path ContentLayout::baseFolder(std::int64_t genreType, const std::string& folder) const {
    // Type 0 is built-in content in resources; every other value, negative included, goes to the
    // installed genres under library.
    if (genreType == 0) return below(m_roots.resources, folder);
    return below(below(m_roots.library, "Genres"), folder);
}

fs::path ContentLayout::channelFolder(const fs::path& base, const std::string& file,
                                      std::size_t channelNumber, const std::string& descriptor) {
    // Base "/lib/Genres/Rock", file "Rock", channel 2 and descriptor "BASS" give
    // "/lib/Genres/Rock/Rock ch2 BASS".
    return below(base, file + " ch" + std::to_string(channelNumber) + " " + descriptor);
}

fs::path ContentLayout::stemFile(const fs::path& channelFolder, const std::string& file,
                                 const std::string& descriptor, std::uint64_t stemIndex) {
    return below(channelFolder, file + " " + descriptor + "_" + std::to_string(stemIndex) + ".m4a");
}

std::optional<fs::path> ContentLayout::stemPath(const VXGenre& genre, std::size_t channelIndex,
                                                std::uint64_t stemIndex) {
    const auto& channels = genre.channelDescriptors();
    // An out-of-range channel gives nothing rather than a path; folder names count channels from
    // 1, hence channelIndex + 1 below.
    if (channelIndex >= channels.size()) return std::nullopt;
    const std::string& descriptor = channels[channelIndex];
    return stemFile(channelFolder(genre.baseFolder(), genre.file(), channelIndex + 1, descriptor),
                    genre.file(), descriptor, stemIndex);
}

std::uint64_t ContentLayout::stemIndex(const VXStyle& style, std::uint32_t fileIndex) {
    // A style at position 2 with file index 5 gets 13 × 2 + 5 = 31, so styles never share a stem
    // index within a channel.
    return kStemsPerStyle * style.indexInGenre() + fileIndex;
}

fs::path ContentLayout::metronomeTwoBarPath(std::uint64_t styleNumber) const {
    return resource("Drum" + std::to_string(styleNumber) + " 2 BAR.m4a");
}

fs::path ContentLayout::metronomeEndingPath(std::uint64_t styleNumber) const {
    return resource("Drum" + std::to_string(styleNumber) + " 1 BAR END.m4a");
}

fs::path ContentLayout::metronomeOneBeatPath(std::uint64_t styleNumber) const {
    return resource("Drum" + std::to_string(styleNumber) + " 1 BEAT.m4a");
}

fs::path ContentLayout::countInPath(std::uint64_t styleNumber) const {
    // Count-in and ending metronome point at the same file, so renaming one renames both.
    return metronomeEndingPath(styleNumber);
}

std::string ContentLayout::tempoTag(std::uint64_t bpm, std::int64_t timeSignature) {
    // For 120 BPM this is "120 BPM " followed by the text timesignature::fileTag returns for the
    // signature.
    return std::to_string(bpm) + " BPM " + timesignature::fileTag(timeSignature);
}

fs::path ContentLayout::cymbalPath(std::int64_t cymbalId, const VXStyle& style) const {
    // Cymbal 3 in a 120 BPM style becomes "<resources>/CYMBAL 3 120 BPM <TS>.m4a"; silencePath
    // uses the same tag.
    return resource("CYMBAL " + std::to_string(cymbalId) + " " +
                    tempoTag(style.bpm(), style.timeSignature()) + ".m4a");
}

fs::path ContentLayout::silencePath(const VXStyle& style) const {
    return resource("SILENCE " + tempoTag(style.bpm(), style.timeSignature()) + ".m4a");
}

std::string ContentLayout::styleImageName(std::uint64_t styleNumber) {
    return std::to_string(styleNumber) + ".png";
}

fs::path ContentLayout::styleImagePath(const VXStyle& style) const {
    return resource(style.imageName());
}

std::optional<fs::path> ContentLayout::genrePdfPath(const VXGenre& genre) const {
    // A genre without a PDF name yields nullopt; a present name gets ".pdf" appended below
    // resources.
    if (!genre.pdfFileName()) return std::nullopt;
    return resource(*genre.pdfFileName() + ".pdf");
}

std::string ContentLayout::styleDemoFileName(const std::string& file, std::uint64_t styleNumber,
                                             std::size_t position) {
    // File "Song", style 4: position 0 gives "Song-4a", any other position "Song-4b".
    return file + "-" + std::to_string(styleNumber) + (position == 0 ? "a" : "b");
}

std::string ContentLayout::genreDemoFileName(const std::string& file, std::size_t position) {
    // Positions count from 0 but names from 1: position 0 gives "Song-1".
    return file + "-" + std::to_string(position + 1);
}

// Static, so the resources folder is passed in rather than taken from the roots.
fs::path ContentLayout::demoPath(const fs::path& resources, const std::string& fileName) {
    return below(resources, fileName + ".kvd");
}

}  // namespace korvane
