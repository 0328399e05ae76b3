/*
 * Resolves the song paths a set file names to files inside the set's folder, the documents folder
 * or, for a bare file name, the demos folder, and turns a file back into such a name. Containment
 * is checked twice. It is checked by name, on absolute and lexically normalised paths, and again
 * after weakly_canonical has followed links, so a name that lies inside a folder but links out of
 * it is refused. resolve tries the folders in a fixed order and reports why it refuses a path.
 * nameFor checks the same folders in the same order.
 */
#include "model/SetListPaths.h"

#include <system_error>
#include <vector>

namespace korvane {
namespace {

namespace fs = std::filesystem;

// When the path cannot be made absolute, it is normalised as given.
fs::path normal(const fs::path& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    return (error ? path : absolute).lexically_normal();
}

// True when `path` (normalised) lies inside `folder` (normalised), not at it.
bool isInside(const fs::path& path, const fs::path& folder) {
    if (folder.empty()) return false;
    const fs::path relative = path.lexically_relative(folder);
    // A relative path of "." means the path is the folder itself, and a leading ".." means it lies
    // outside; both count as not inside.
    return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

// Inside the folder by name and, once links are followed, still inside it.
bool staysInside(const fs::path& path, const fs::path& folder) {
    if (!isInside(normal(path), normal(folder))) return false;
    std::error_code error;
    const fs::path real = fs::weakly_canonical(path, error);
    const fs::path realFolder = fs::weakly_canonical(folder, error);
    // Any error while following links refuses the path.
    return !error && isInside(real, realFolder);
}

bool isRegularFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

}  // namespace

SetListPaths::Resolved SetListPaths::resolve(const std::string& written) const {
    if (written.empty()) return {{}, "no path"};
    if (written.find('\0') != std::string::npos) return {{}, "the path holds a NUL character"};
    const fs::path given(written);
    // The order sets precedence: a file in the set's folder wins over one of the same name in the
    // documents folder.
    std::vector<fs::path> folders{setFolder, documentsFolder};
    if (given.is_absolute()) {
        for (const fs::path& folder : folders) {
            if (!folder.empty() && staysInside(given, folder)) return {given, {}};
        }
        return {{}, written + " is outside the set's folder and the documents folder"};
    }
    const fs::path relative = given.lexically_normal();
    if (relative.empty() || *relative.begin() == ".." || relative == ".")
        return {{}, written + " climbs out of the set's folder"};
    // Demos are searched only for a bare file name, such as "song.kvtrack", never for a path with
    // folders in it.
    if (given.has_filename() && given.parent_path().empty()) folders.push_back(demosFolder);
    bool linkedOut = false;
    for (const fs::path& folder : folders) {
        if (folder.empty()) continue;
        const fs::path candidate = folder / relative;
        // A folder that does not hold a regular file under this name is skipped, so the next
        // folder gets its turn.
        if (!isRegularFile(candidate)) continue;
        if (staysInside(candidate, folder)) return {candidate, {}};
        linkedOut = true;
    }
    if (linkedOut) return {{}, written + " links out of the set's folder"};
    // No folder holds the file, yet the path is not refused. The set's folder is named so that the
    // later read reports the file that was looked for.
    return {setFolder / relative, {}};
}

std::optional<std::string> SetListPaths::nameFor(const fs::path& file) const {
    const fs::path path = normal(file);
    for (const fs::path& folder : {setFolder, documentsFolder}) {
        if (!folder.empty() && isInside(path, normal(folder)))
            return path.lexically_relative(normal(folder)).generic_string();
    }
    // A demo is named only when it sits directly in the demos folder, not in a subfolder of it.
    if (!demosFolder.empty() && path.parent_path() == normal(demosFolder))
        return path.filename().string();
    return std::nullopt;
}

}  // namespace korvane
