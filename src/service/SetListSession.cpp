/*
 * Holds the set list being edited or played, with `m_set` as the stored data and `m_songs` as the
 * loaded form the editor and player use. Each edit changes `m_set`, marks it modified and then
 * reloads `m_songs`, so titles and tempi stay in line. `m_selected` and `m_current` are indices
 * into `m_songs`: removals and moves shift them, and reload clamps them. `goFrom` walks the loaded
 * songs, skipping unreadable ones and any that the loader callback refuses.
 */
#include "service/SetListSession.h"

#include <algorithm>
#include <system_error>

#include "model/SetListDocument.h"

namespace korvane {

namespace fs = std::filesystem;

SetListSession::SetListSession(const GenreCatalogue& catalogue, fs::path documentsFolder,
                               fs::path demosFolder)
    : m_catalogue(catalogue),
      m_documents(std::move(documentsFolder)),
      m_demos(std::move(demosFolder)) {}

SetListPaths SetListSession::paths() const {
    // An unsaved set resolves song names against the documents folder.
    const fs::path folder = m_file.empty() ? m_documents : m_file.parent_path();
    return SetListPaths{folder, m_documents, m_demos};
}

void SetListSession::reload() {
    m_songs = SetListLoader(m_catalogue, paths()).loadAll(m_set);
    // The selection is clamped to the last song. With three songs and song 2 selected, a reload
    // that leaves two songs selects song 1. The current song is dropped instead.
    if (m_selected && *m_selected >= m_songs.size())
        m_selected = m_songs.empty() ? std::nullopt : std::optional(m_songs.size() - 1);
    if (m_current && *m_current >= m_songs.size()) m_current.reset();
}

void SetListSession::newSet(const std::string& name) {
    m_set = SetList{};
    m_set.name = name;
    m_file.clear();
    m_modified = false;
    m_selected.reset();
    m_current.reset();
    reload();
}

bool SetListSession::open(const fs::path& file, std::string* error) {
    DocumentReadFailure failure;
    std::optional<SetListDocument> document = SetListDocument::read(file, &failure);
    if (!document) {
        if (error != nullptr) *error = failure.detail;
        return false;
    }
    m_set = document->takeSet();
    m_file = file;
    m_modified = false;
    // Opening selects the first song but puts nothing in the player.
    m_selected = m_set.songs.empty() ? std::nullopt : std::optional<std::size_t>(0);
    m_current.reset();
    reload();
    return true;
}

bool SetListSession::save(std::string* error) {
    if (m_file.empty()) {
        std::string name = m_set.name.empty() ? std::string("Set") : m_set.name;
        // Folder separators and leading dots would put the file elsewhere or hide it.
        std::replace(name.begin(), name.end(), '/', '-');
        // "../My/Set" becomes "..-My-Set" and then "My-Set". A name made only of dots, spaces and
        // dashes is cleared entirely and falls back to "Set".
        name.erase(0, name.find_first_not_of(". -"));
        if (name.empty()) name = "Set";
        std::error_code ignored;
        // A failure here is not reported; the write below then fails and reports it.
        fs::create_directories(m_documents, ignored);
        // The file name is fixed before writing, so it stays the set's file even when the write
        // fails.
        m_file = m_documents / (name + ".kvset");
    }
    if (!SetListDocument::write(m_file, m_set, error)) return false;
    m_modified = false;
    return true;
}

void SetListSession::rename(const std::string& name) {
    if (name == m_set.name) return;
    m_set.name = name;
    m_modified = true;
}

bool SetListSession::add(const fs::path& document) {
    const std::optional<std::string> named = paths().nameFor(document);
    if (!named) return false;
    SetListSong song;
    song.path = *named;
    if (!m_set.add(std::move(song))) return false;
    m_modified = true;
    // The new song becomes the selection.
    m_selected = m_set.songs.size() - 1;
    reload();
    // The song keeps its document's tempo until one is set.
    return true;
}

bool SetListSession::remove(std::size_t index) {
    if (!m_set.remove(index)) return false;
    // With song 4 in the player, removing song 2 makes it 3. The selection is not shifted here;
    // reload only clamps it.
    if (m_current) {
        if (*m_current == index) {
            m_current.reset();
        } else if (*m_current > index) {
            --*m_current;
        }
    }
    m_modified = true;
    reload();
    return true;
}

bool SetListSession::move(std::size_t from, std::size_t to) {
    if (!m_set.move(from, to)) return false;
    // The selection and the song in the player travel with their songs.
    const auto follow = [from, to](std::optional<std::size_t>& index) {
        if (!index) return;
        if (*index == from) {
            index = to;
        } else if (from<to&& * index> from && *index <= to) {
            --*index;
        } else if (from > to && *index >= to && *index < from) {
            ++*index;
        }
    };
    follow(m_selected);
    follow(m_current);
    m_modified = true;
    reload();
    return true;
}

void SetListSession::setTempo(std::size_t index, std::optional<std::int64_t> bpm) {
    if (index >= m_set.songs.size()) return;
    if (bpm) bpm = std::clamp(*bpm, SetListDocument::kSlowestBpm, SetListDocument::kFastestBpm);
    m_set.songs[index].bpm = bpm;
    m_modified = true;
    reload();
}

void SetListSession::setCountIn(std::size_t index, int bars) {
    if (index >= m_set.songs.size()) return;
    m_set.songs[index].countInBars = std::clamp(bars, 0, SetList::kMaxCountInBars);
    m_modified = true;
    reload();
}

void SetListSession::setEnd(std::size_t index, SetListSong::End end) {
    if (index >= m_set.songs.size()) return;
    m_set.songs[index].end = end;
    m_modified = true;
    reload();
}

void SetListSession::setProgram(std::size_t index, std::optional<int> program) {
    if (index >= m_set.songs.size()) return;
    if (program) program = std::clamp(*program, SetList::kLowestProgram, SetList::kHighestProgram);
    m_set.songs[index].program = program;
    m_modified = true;
    reload();
}

void SetListSession::select(std::optional<std::size_t> index) {
    // An index past the loaded songs is ignored, and the old selection stays.
    if (index && *index >= m_songs.size()) return;
    m_selected = index;
}

bool SetListSession::goFrom(std::size_t start, int step) {
    // On failure `m_current` keeps its old value. With no loader set, any readable song is taken.
    for (auto i = static_cast<std::ptrdiff_t>(start);
         i >= 0 && i < static_cast<std::ptrdiff_t>(m_songs.size()); i += step) {
        const LoadedSetSong& song = m_songs[static_cast<std::size_t>(i)];
        if (!song.isReadable()) continue;
        if (m_loadSong && !m_loadSong(song)) continue;
        m_current = static_cast<std::size_t>(i);
        return true;
    }
    return false;
}

bool SetListSession::goTo(std::size_t index) { return goFrom(index, 1); }

bool SetListSession::next() {
    // With nothing in the player, next starts from the first song.
    if (!m_current) return goFrom(0, 1);
    return goFrom(*m_current + 1, 1);
}

bool SetListSession::previous() {
    if (!m_current || *m_current == 0) return false;
    return goFrom(*m_current - 1, -1);
}

std::string SetListSession::currentTitle() const {
    return m_current ? m_songs[*m_current].title : std::string();
}

std::optional<std::string> SetListSession::nextTitle() const {
    // Looks only at readability, so the loader may still refuse the song this names.
    const std::size_t from = m_current ? *m_current + 1 : 0;
    for (std::size_t i = from; i < m_songs.size(); ++i)
        if (m_songs[i].isReadable()) return m_songs[i].title;
    return std::nullopt;
}

std::vector<fs::path> SetListSession::savedSets() const {
    std::vector<fs::path> sets;
    std::error_code error;
    // Stops at the first iteration error; a missing documents folder gives an empty list.
    for (fs::directory_iterator it(m_documents, error), end; !error && it != end;
         it.increment(error)) {
        if (it->path().extension() == ".kvset" && it->is_regular_file(error))
            sets.push_back(it->path());
    }
    std::sort(sets.begin(), sets.end());
    return sets;
}

}  // namespace korvane
