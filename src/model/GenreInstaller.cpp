/*
 * Copies bundled genre folders into the library's Genres folder. It gathers the folders of every
 * type-1 genre from the whole catalogue tree into a set, which removes duplicates and fixes the
 * order. It then skips any name that is not a single plain component. Each folder is copied to a
 * hidden temporary name and renamed into place only after the copy is complete. Problems become
 * lines in Result.failures; the error_code overloads keep exceptions out.
 */
#include "GenreInstaller.h"

#include <unistd.h>

#include <set>
#include <system_error>

#include "model/GenreCatalogue.h"
#include "model/VXGenre.h"

namespace korvane {

namespace fs = std::filesystem;

namespace {

void collectInstallable(const VXGenre& genre, std::set<std::string>& folders) {
    // Several genres may share one folder; the set installs it once.
    if (genre.type() == 1 && !genre.folder().empty()) folders.insert(genre.folder());
    for (const auto& sub : genre.subGenres()) collectInstallable(*sub, folders);
}

// A folder name that stays inside Genres/.
bool isPlainName(const std::string& name) {
    const fs::path path(name);
    // filename() == path rejects any name with a separator ("a/b" has the filename "b"); "." and
    // ".." pass that test, so they are checked by name.
    return name != "." && name != ".." && path.filename() == path && !path.has_root_path();
}

}  // namespace

fs::path GenreInstaller::bundleFolder(const StorageRoots& roots) {
    fs::path resources = roots.resources.lexically_normal();
    // A trailing separator leaves an empty filename ("/app/resources/"), so step up once; the
    // parent is then "/app" and the result is "/app/library/Genres".
    if (resources.filename().empty()) resources = resources.parent_path();
    return resources.parent_path() / "library" / "Genres";
}

GenreInstaller::Result GenreInstaller::installMissing(const StorageRoots& roots,
                                                      const GenreCatalogue& catalogue) {
    Result result;
    std::set<std::string> folders;
    for (const auto& genre : catalogue.genres()) collectInstallable(*genre, folders);
    const fs::path bundle = bundleFolder(roots);
    const fs::path genres = roots.library / "Genres";
    for (const std::string& folder : folders) {
        if (!isPlainName(folder)) continue;
        std::error_code error;
        const fs::path source = bundle / folder;
        const fs::path target = genres / folder;
        // A folder missing from the bundle is skipped quietly, not counted as a failure.
        if (!fs::is_directory(source, error)) continue;
        // symlink_status does not follow links, so a link at the target is seen as a link.
        const fs::file_status status = fs::symlink_status(target, error);
        if (fs::exists(status)) {
            // A dangling link (a build folder that is gone) gives way; anything else stays.
            if (!fs::is_symlink(status) || fs::exists(target, error)) continue;
            fs::remove(target, error);
        }
        fs::create_directories(genres, error);
        // The leading dot hides the partial copy, and the process id keeps two running instances
        // apart.
        const fs::path partial =
            genres / (".installing-" + folder + "-" + std::to_string(::getpid()));
        // Clears a partial copy left by an earlier run that had the same process id.
        fs::remove_all(partial, error);
        fs::copy(source, partial, fs::copy_options::recursive, error);
        if (!error) fs::rename(partial, target, error);
        if (error) {
            // The message is taken before remove_all reuses `error` and overwrites it.
            const std::string cause = error.message();
            fs::remove_all(partial, error);
            result.failures.push_back("cannot install the genre folder " + folder + " into " +
                                      genres.string() + ": " + cause);
            continue;
        }
        result.installed.push_back(folder);
    }
    return result;
}

}  // namespace korvane
