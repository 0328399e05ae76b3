#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/SetList.h"
#include "model/SetListLoader.h"

namespace korvane {

class GenreCatalogue;

// The set list being built or played: its songs as they will play, the one selected for
// editing and the one loaded in the player, and where the set is saved. Every edit reloads the
// songs' titles and tempi through the one loader, so what the list shows is what plays.
// Moving to a song hands it to `loadSong`, which puts it in the player. Main thread only.
class SetListSession {
  public:
    // Puts a song in the player (its document, tempo and count-in); false when it could not.
    using SongLoader = std::function<bool(const LoadedSetSong&)>;

    // Sets are saved in `documentsFolder`; demos come from `demosFolder`. The catalogue must
    // outlive the session.
    SetListSession(const GenreCatalogue& catalogue, std::filesystem::path documentsFolder,
                   std::filesystem::path demosFolder);

    void setSongLoader(SongLoader loader) { m_loadSong = std::move(loader); }

    const SetList& set() const { return m_set; }
    const std::vector<LoadedSetSong>& songs() const { return m_songs; }
    const std::filesystem::path& file() const { return m_file; }
    bool isModified() const { return m_modified; }

    // A new, empty set with that name (not yet saved).
    void newSet(const std::string& name);
    // Opens a set file; false with `error` set when it cannot be read (the current set stays).
    bool open(const std::filesystem::path& file, std::string* error = nullptr);
    // Writes the set to its file, or to <documents>/<name>.kvset when it has none.
    bool save(std::string* error = nullptr);
    void rename(const std::string& name);

    // Adds a track document at the end; false when the set is full or the file lies outside the
    // set's folder, the documents folder and the demos.
    bool add(const std::filesystem::path& document);
    bool remove(std::size_t index);
    bool move(std::size_t from, std::size_t to);
    // Per-song settings; out-of-range values are held to what a set may hold.
    void setTempo(std::size_t index, std::optional<std::int64_t> bpm);
    void setCountIn(std::size_t index, int bars);
    void setEnd(std::size_t index, SetListSong::End end);
    void setProgram(std::size_t index, std::optional<int> program);

    // The song selected for editing, if any.
    std::optional<std::size_t> selected() const { return m_selected; }
    void select(std::optional<std::size_t> index);

    // The song in the player, if any; going to a song loads it. A song that cannot be read is
    // passed over in the direction of travel.
    std::optional<std::size_t> current() const { return m_current; }
    bool goTo(std::size_t index);
    bool next();
    bool previous();
    // Titles for the editor: the current song, and the next one that can be played.
    std::string currentTitle() const;
    std::optional<std::string> nextTitle() const;

    // The set files in the documents folder, by name.
    std::vector<std::filesystem::path> savedSets() const;

  private:
    void reload();
    SetListPaths paths() const;
    bool goFrom(std::size_t start, int step);

    const GenreCatalogue& m_catalogue;
    std::filesystem::path m_documents;
    std::filesystem::path m_demos;
    SetList m_set;
    std::filesystem::path m_file;
    bool m_modified = false;
    std::vector<LoadedSetSong> m_songs;
    std::optional<std::size_t> m_selected;
    std::optional<std::size_t> m_current;
    SongLoader m_loadSong;
};

}  // namespace korvane
