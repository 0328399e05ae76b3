#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/Command.h"
#include "model/GenreCatalogue.h"
#include "model/SetListDocument.h"
#include "model/SetListLoader.h"

namespace korvane::cli {

// A set list read for a command, its songs loaded through the same loader as a track, with the
// catalogue their sessions point into. Songs that cannot be read are kept, named, beside the
// others.
struct LoadedSet {
    std::filesystem::path file;
    SetList set;
    std::vector<std::string> notes;  // what reading the set repaired
    std::unique_ptr<GenreCatalogue> catalogue;
    std::vector<LoadedSetSong> songs;

    // True for an argument naming a set list rather than a track.
    static bool isSetArgument(const std::string& argument);
    // The folders a set in `setFile`'s folder may take its songs from.
    static SetListPaths pathsFor(const StorageRoots& roots, const std::filesystem::path& setFile);

    // Reads the set and loads its songs; on a set that cannot be read writes one line to the
    // error stream and gives nothing.
    static std::optional<LoadedSet> load(const CommandContext& context, const std::string& command,
                                         const std::string& path);

    // "song 3 (Title): why", for each song that cannot be read.
    std::vector<std::string> unreadable() const;
};

}  // namespace korvane::cli
