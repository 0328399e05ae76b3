#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/StorageRoots.h"

namespace korvane {

class GenreCatalogue;

// Installs the installable genres that come with the application into the library folder in
// use, so that every library folder, not only the one set up by hand, has their stems. The
// bundle lies beside the resources folder (resources/../library/Genres/{Folder}). A genre
// already in the library is left alone; a link to a folder that is gone is replaced. Each genre
// is copied under a temporary name and renamed into place whole, so a copy cut short never
// passes for an installed genre.
class GenreInstaller {
  public:
    struct Result {
        std::vector<std::string> installed;  // folder names copied in
        std::vector<std::string> failures;   // one line each, naming the folder and the cause
    };

    // Where the bundled installable genres lie for these roots. thread: any
    static std::filesystem::path bundleFolder(const StorageRoots& roots);
    // Copies in every installed (type 1) genre of the catalogue whose folder is missing from
    // the library and present in the bundle. thread: main
    static Result installMissing(const StorageRoots& roots, const GenreCatalogue& catalogue);
};

}  // namespace korvane
