/*
 * Loads each song of a set into a session that is ready to play. For one song, load resolves the
 * written path through SetListPaths, loads the file through a SessionLoader built on the
 * catalogue, and then applies the set's tempo and count-in. A failure at any of these steps stops
 * that song there, leaving a problem text and no session. loadAll calls load once per index, so a
 * song that cannot be read never keeps the songs after it from loading. speedFor turns a whole BPM
 * into a speed factor, and load uses it to apply the set's tempo.
 */
#include "model/SetListLoader.h"

#include <algorithm>
#include <cmath>

#include "model/Session.h"
#include "model/TempoRounding.h"
#include "model/TrackDocumentBounds.h"
#include "model/VXStyle.h"
#include "model/VXTrack.h"

namespace korvane {

// A style with no tempo gives the default speed and reports 0 as the tempo held to. Otherwise the
// BPM is clamped to whole BPM inside the speed bounds and divided by the style's tempo. Suppose
// the bounds were 0.5 and 1.5 with a style of 100 BPM: 200 is held to 150 and the factor is 1.5.
double SetListLoader::speedFor(std::int64_t bpm, std::uint64_t styleBpm, std::int64_t* heldTo) {
    if (styleBpm == 0) {
        if (heldTo != nullptr) *heldTo = 0;
        return trackbounds::kDefaultSpeed;
    }
    const double style = static_cast<double>(styleBpm);
    // Rounding the slowest tempo up and the fastest down keeps both whole-BPM ends inside the
    // fractional speed range, so the factor returned never leaves it.
    const auto slowest = static_cast<std::int64_t>(std::ceil(style * trackbounds::kMinSpeed));
    const auto fastest = static_cast<std::int64_t>(std::floor(style * trackbounds::kMaxSpeed));
    const std::int64_t held = std::clamp(bpm, slowest, fastest);
    if (heldTo != nullptr) *heldTo = held;
    return static_cast<double>(held) / style;
}

LoadedSetSong SetListLoader::load(const SetList& set, std::size_t index) const {
    LoadedSetSong result;
    result.index = index;
    // The problem names the song counting from 1, so index 2 reads "no song 3 in the set".
    if (index >= set.songs.size()) {
        result.problem = "no song " + std::to_string(index + 1) + " in the set";
        return result;
    }
    result.song = set.songs[index];
    // The file name comes first so that a song that fails to resolve or load still has a title to
    // show.
    result.title = std::filesystem::path(result.song.path).stem().string();
    const SetListPaths::Resolved resolved = m_paths.resolve(result.song.path);
    if (!resolved) {
        result.problem = resolved.refusal;
        return result;
    }
    result.file = resolved.file;
    SessionLoader::Result loaded = SessionLoader(m_catalogue).load(resolved.file);
    if (!loaded) {
        result.problem = loaded.refusal.cause();
        return result;
    }
    Session& session = *loaded.loaded->session;
    // The track's own name replaces the file-name title only when it is present and not empty.
    if (const auto& name = session.track()->trackName(); name && !name->empty())
        result.title = *name;
    const std::uint64_t styleBpm = session.style()->bpm();
    // With no tempo in the set, the session keeps whatever speed it loaded with.
    if (result.song.bpm) {
        std::int64_t held = 0;
        session.setSpeedFactor(speedFor(*result.song.bpm, styleBpm, &held));
        if (held != *result.song.bpm) {
            result.notes.push_back("tempo " + std::to_string(*result.song.bpm) +
                                   " is beyond what its style plays: " + std::to_string(held) +
                                   " BPM");
        }
    }
    session.setCountIn(result.song.countInBars);
    // The tempo is read back from the session's final speed, so it is also filled for songs with
    // no set tempo; a style with no tempo gives 0.
    result.bpm = TempoRounding::wholeBpm(styleBpm, session.speedFactor());
    // The session is moved in last: every earlier return leaves it empty, which is what isReadable
    // reports.
    result.loaded = std::move(loaded.loaded);
    return result;
}

std::vector<LoadedSetSong> SetListLoader::loadAll(const SetList& set) const {
    std::vector<LoadedSetSong> songs;
    songs.reserve(set.songs.size());
    for (std::size_t i = 0; i < set.songs.size(); ++i) songs.push_back(load(set, i));
    return songs;
}

}  // namespace korvane
