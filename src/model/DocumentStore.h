#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/StorageRoots.h"

namespace korvane {

// Where track documents live and how they are listed, written and removed: saved tracks in the
// documents folder, the autosave in the library folder, demos at the top of the resources.
// Writes are atomic; file-system errors come back as false or an empty list, never as exceptions.
// Holds only the roots, so it may be used from any thread; the application uses it on the main
// thread.
class DocumentStore {
  public:
    explicit DocumentStore(StorageRoots roots);

    // <documents>/<name>-<author>.kvd, cleaned so that it always lands directly in the documents
    // folder. thread: any
    std::filesystem::path savedTrackPath(const std::optional<std::string>& name,
                                         const std::optional<std::string>& author) const;
    // True when something already exists at savedTrackPath. thread: any
    bool savedTrackExists(const std::optional<std::string>& name,
                          const std::optional<std::string>& author) const;
    // Writes the document text to savedTrackPath, replacing any file there only once the new
    // one is complete; `error` says why it failed. thread: any
    bool saveTrack(std::string_view text, const std::optional<std::string>& name,
                   const std::optional<std::string>& author, std::string* error = nullptr) const;

    // <library>/Autosave/AutoSaved.kvd. thread: any
    std::filesystem::path autosavePath() const;
    bool autosaveExists() const;  // thread: any
    // Creates the Autosave folder when missing (not the library folder itself), then replaces
    // the autosave document with the text. thread: any
    bool writeAutosave(std::string_view text, std::string* error = nullptr) const;

    // Removes one document file (an empty folder too, never a folder's contents); false when
    // nothing was removed. thread: any
    static bool deleteDocument(const std::filesystem::path& path);

    // For the open screen: every entry directly in the documents folder whose name contains
    // "kvd" in any letter case and with any diacritics, sorted by name ignoring case. thread: any
    std::vector<std::filesystem::path> userDocuments() const;
    // The documents shipped with the application: files with the extension "kvd" directly in the
    // resources folder, sorted by name ignoring case. thread: any
    std::vector<std::filesystem::path> shippedDocuments() const;
    // For the share screen: entries directly in the documents folder whose extension is exactly
    // "kvd", sorted by name ignoring case. thread: any
    std::vector<std::filesystem::path> sharedDocuments() const;
    // The same for recordings: extension exactly "wav". thread: any
    std::vector<std::filesystem::path> recordings() const;

    // The folders this store works in (the panels need the temporary one). thread: any
    const StorageRoots& roots() const { return m_roots; }

  private:
    StorageRoots m_roots;
};

}  // namespace korvane
