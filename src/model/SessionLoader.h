#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/Session.h"
#include "model/TrackDocument.h"

namespace korvane {

class GenreCatalogue;

// Why a document gave no session.
struct SessionRefusal {
    enum class Reason {
        kDocument,      // the file is no readable track document; `document` says why
        kUnknownStyle,  // its style number names no installed style
        kTooLong,       // fitted to its style, the track is still longer than a track may be
    };
    Reason reason = Reason::kDocument;
    DocumentReadFailure document;
    std::int64_t styleNumber = 0;
    std::string detail;  // one line, for a person

    // The cause as every entry point words it ("style 999 is not in the catalogue").
    std::string cause() const;
};

// A document turned into a session, with what the document said beside it.
struct LoadedSession {
    std::unique_ptr<Session> session;      // style, track, speed and loop as they will play
    std::vector<std::string> notes;        // what reading repaired, defaulted or fitted
    std::optional<std::string> genreName;  // "Genre" as written; the style decides the genre
    double writtenSpeed = 0.0;             // "PlaybackSpeed" as written
    bool speedWasValid = true;
    std::optional<TrackDocument::LoopMarkers> loopMarkers;  // as written, when both make a loop
};

// Turns a track document into a session, with one set of rules for every place a document is
// opened: the document's repairs, its style by number (an unknown one is refused, never guessed
// from the genre name or kept from before), a track beyond the caps refused, the speed held to the
// tempo range, the track fitted to its style (long spacers shortened, long blocks kept with a
// note) and the loop markers counted in the style's bars. Main thread only.
class SessionLoader {
  public:
    struct Result {
        std::optional<LoadedSession> loaded;
        SessionRefusal refusal;  // meaningful only without `loaded`
        explicit operator bool() const { return loaded.has_value(); }
    };

    // The catalogue must outlive the sessions made from it (they point at its styles).
    explicit SessionLoader(const GenreCatalogue& catalogue) : m_catalogue(catalogue) {}

    // thread: main
    Result load(const std::filesystem::path& path) const;
    Result load(TrackDocument document) const;

  private:
    const GenreCatalogue& m_catalogue;
};

}  // namespace korvane
