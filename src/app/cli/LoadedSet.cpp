/*
 * Reads a set list file for a command, loads the genre catalogue, and loads every song of the set
 * through a SetListLoader. The loader is bound to that catalogue and to the folders that pathsFor
 * gives. A set that cannot be read, or a catalogue that cannot be loaded, is reported once through
 * complain with kBadInput and yields nothing. Songs that fail stay in songs, and unreadable turns
 * them into numbered lines.
 */
#include "cli/LoadedSet.h"

#include <sstream>
#include <system_error>

#include "cli/CommandErrors.h"
#include "cli/TerminalText.h"
#include "model/ContentLayout.h"

namespace korvane::cli {

namespace fs = std::filesystem;

// The name must be longer than the extension, so ".kvset" alone is not a set. The comparison is
// case sensitive.
bool LoadedSet::isSetArgument(const std::string& argument) {
    constexpr std::string_view kExtension = ".kvset";
    return argument.size() > kExtension.size() &&
           argument.compare(argument.size() - kExtension.size(), kExtension.size(), kExtension) ==
               0;
}

SetListPaths LoadedSet::pathsFor(const StorageRoots& roots, const fs::path& setFile) {
    std::error_code error;
    // An error from absolute is ignored here. The normalized folder of the set file is passed
    // along with the documents and resources roots.
    fs::path folder = fs::absolute(setFile, error).lexically_normal().parent_path();
    return SetListPaths{folder, roots.documents, roots.resources};
}

std::optional<LoadedSet> LoadedSet::load(const CommandContext& context, const std::string& command,
                                         const std::string& path) {
    DocumentReadFailure failure;
    std::optional<SetListDocument> document = SetListDocument::read(path, &failure);
    if (!document) {
        complain(context, command,
                 failure.reason == DocumentReadFailure::Reason::kUnreadable
                     ? failure.detail
                     : path + " is not a set list Korvane can play: " + failure.detail,
                 CommandResult::kBadInput);
        return std::nullopt;
    }
    std::ostringstream warnings;  // catalogue faults are the catalogue command's to report
    std::optional<GenreCatalogue> catalogue = GenreCatalogue::load(context.roots, warnings);
    if (!catalogue) {
        complain(context, command,
                 "cannot read the genre descriptor " +
                     ContentLayout(context.roots).genreDescriptorPath().string(),
                 CommandResult::kBadInput);
        return std::nullopt;
    }
    LoadedSet loaded;
    loaded.file = path;
    loaded.notes = document->notes();
    loaded.set = document->takeSet();
    // The catalogue is put on the heap before the loader is built on it, so the songs' sessions
    // keep pointing at a fixed address when the LoadedSet is moved.
    loaded.catalogue = std::make_unique<GenreCatalogue>(std::move(*catalogue));
    const SetListLoader loader(*loaded.catalogue, pathsFor(context.roots, path));
    loaded.songs = loader.loadAll(loaded.set);
    return loaded;
}

std::vector<std::string> LoadedSet::unreadable() const {
    std::vector<std::string> lines;
    for (const LoadedSetSong& song : songs) {
        if (song.isReadable()) continue;
        // The index is zero-based, so the song at index 2 is reported as "song 3". Title and
        // problem both pass through printable.
        lines.push_back("song " + std::to_string(song.index + 1) + " (" + printable(song.title) +
                        ") cannot be read: " + printable(song.problem));
    }
    return lines;
}

}  // namespace korvane::cli
