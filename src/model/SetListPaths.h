#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace korvane {

// Where a set's songs may come from, and nowhere else: the set file's own folder, the
// documents folder, and the demos shipped in the resources folder (by file name). A set file
// comes from anywhere, so the paths it names are held to these folders: an absolute path
// elsewhere, a ".." that climbs out or a link that points out is refused. thread: any
struct SetListPaths {
    std::filesystem::path setFolder;
    std::filesystem::path documentsFolder;
    std::filesystem::path demosFolder;

    struct Resolved {
        std::filesystem::path file;  // empty when refused
        std::string refusal;         // why, for a person
        explicit operator bool() const { return refusal.empty(); }
    };

    // The file a song path names: the first of the set's folder, the documents folder and (for
    // a bare file name) the demos that holds it; the set's folder when none does, so the
    // reading names the file that was looked for.
    Resolved resolve(const std::string& written) const;

    // How a set in `setFolder` names `file`: relative to the set's folder, or to the documents
    // folder, or a demo's file name; nothing for a file outside all three.
    std::optional<std::string> nameFor(const std::filesystem::path& file) const;
};

}  // namespace korvane
