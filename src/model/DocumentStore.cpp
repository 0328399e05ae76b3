/*
 * Works out where each kind of track document lives from the held roots, and lists, writes and
 * removes those documents. Saved-track paths come from documentnaming applied to the documents
 * root, and the autosave has a fixed name under the library root. Both kinds are written through
 * atomicfile::write. Every listing goes through listFolder with its own filter, so all listings
 * share one case-insensitive order and the same handling of unreadable folders. File-system errors
 * go into local error_codes and come back as false or a short list, not as exceptions.
 */
#include "DocumentStore.h"

#include <algorithm>
#include <functional>
#include <system_error>

#include "model/AtomicFile.h"
#include "model/DocumentNaming.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

constexpr const char* kAutosaveFolder = "Autosave";
constexpr const char* kAutosaveName = "AutoSaved";
constexpr std::string_view kRecordingExtension = "wav";

// Full paths of the entries directly in `folder` whose name passes `keep`, sorted by name
// without regard to case. An unreadable folder lists what could be read.
std::vector<fs::path> listFolder(const fs::path& folder,
                                 const std::function<bool(const fs::directory_entry&)>& keep) {
    std::vector<fs::path> result;
    std::error_code error;
    // A folder that cannot be opened sets `error` in the constructor and gives an empty list; a
    // failed step stops the loop but keeps the entries already read.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (keep(*it)) result.push_back(it->path());
    }
    // Names equal apart from case fall back to byte order, so "B.kvd" sorts before "b.kvd".
    std::sort(result.begin(), result.end(), [](const fs::path& a, const fs::path& b) {
        return documentnaming::lessIgnoringCase(a.filename().string(), b.filename().string());
    });
    return result;
}

bool hasExtension(const fs::path& path, std::string_view extension) {
    // The whole extension is compared, dot included and case-sensitively: "song.KVD" does not
    // match "kvd", and "song.kvd.bak" has the extension ".bak".
    return path.extension().string() == "." + std::string(extension);
}

}  // namespace

DocumentStore::DocumentStore(StorageRoots roots) : m_roots(std::move(roots)) {}

fs::path DocumentStore::savedTrackPath(const std::optional<std::string>& name,
                                       const std::optional<std::string>& author) const {
    return documentnaming::savedTrackPath(m_roots.documents, name, author);
}

bool DocumentStore::savedTrackExists(const std::optional<std::string>& name,
                                     const std::optional<std::string>& author) const {
    std::error_code error;
    // The error_code overload returns false instead of throwing, so a path that cannot be checked
    // reads as not existing.
    return fs::exists(savedTrackPath(name, author), error);
}

bool DocumentStore::saveTrack(std::string_view text, const std::optional<std::string>& name,
                              const std::optional<std::string>& author, std::string* error) const {
    return atomicfile::write(savedTrackPath(name, author), text, error);
}

fs::path DocumentStore::autosavePath() const {
    return m_roots.library / kAutosaveFolder /
           (std::string(kAutosaveName) + "." + std::string(documentnaming::kExtension));
}

bool DocumentStore::autosaveExists() const {
    std::error_code error;
    return fs::exists(autosavePath(), error);
}

bool DocumentStore::writeAutosave(std::string_view text, std::string* error) const {
    std::error_code ignored;
    // Only the last level is created, and its result is ignored because an existing folder is
    // fine; with no library folder the write below fails and reports through `error`.
    fs::create_directory(m_roots.library / kAutosaveFolder, ignored);
    return atomicfile::write(autosavePath(), text, error);
}

bool DocumentStore::deleteDocument(const fs::path& path) {
    std::error_code error;
    // Returns false when nothing was at the path, and also when it is a non-empty folder, which
    // fs::remove does not empty.
    return fs::remove(path, error);
}

std::vector<fs::path> DocumentStore::userDocuments() const {
    return listFolder(m_roots.documents, [](const fs::directory_entry& entry) {
        // The loose match covers the whole name and has no file-type check, so "Song.KVD",
        // "kvd-notes.txt" and folders are listed as well.
        return documentnaming::containsLoosely(entry.path().filename().string(),
                                               documentnaming::kExtension);
    });
}

std::vector<fs::path> DocumentStore::shippedDocuments() const {
    return listFolder(m_roots.resources, [](const fs::directory_entry& entry) {
        std::error_code error;
        return entry.is_regular_file(error) &&
               hasExtension(entry.path(), documentnaming::kExtension);
    });
}

std::vector<fs::path> DocumentStore::sharedDocuments() const {
    return listFolder(m_roots.documents, [](const fs::directory_entry& entry) {
        // Unlike shippedDocuments there is no regular-file check, so a folder named "x.kvd" is
        // listed.
        return hasExtension(entry.path(), documentnaming::kExtension);
    });
}

std::vector<fs::path> DocumentStore::recordings() const {
    return listFolder(m_roots.documents, [](const fs::directory_entry& entry) {
        return hasExtension(entry.path(), kRecordingExtension);
    });
}

}  // namespace korvane
