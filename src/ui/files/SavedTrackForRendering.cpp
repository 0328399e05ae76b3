/*
 * Reads a saved track document and pairs its track with an installed style and its speed factor,
 * for rendering without the editor. The style comes from the document's style number, or else from
 * its genre's first style. The track must then fit that style's beat count. Each failure returns
 * nothing and, when `why` is given, a sentence saying which step failed.
 */
#include "ui/files/SavedTrackForRendering.h"

#include "model/TrackDocument.h"
#include "model/VXGenre.h"
#include "model/VXStyle.h"
#include "model/VXTrack.h"
#include "service/VXBackingTrackService.h"

namespace korvane {

std::optional<SavedTrackForRendering> SavedTrackForRendering::load(
    const std::filesystem::path& document, VXBackingTrackService& service, std::string* why) {
    DocumentReadFailure failure;
    std::optional<TrackDocument> read = TrackDocument::read(document, &failure);
    if (!read) {
        if (why) *why = failure.detail;
        return std::nullopt;
    }
    const VXStyle* style = service.styleByNumber(read->styleNumber());
    if (!style && read->genreName()) {
        // An older or hand-made document without a known style: its genre's first style.
        if (const VXGenre* genre = service.genreByName(*read->genreName());
            genre && !genre->styles().empty()) {
            style = genre->styles().front().get();
        }
    }
    if (!style) {
        if (why) *why = "the style this track was made in is not installed";
        return std::nullopt;
    }
    // A returned message is a refusal, and the document is not loaded; an empty result means the
    // track fits.
    if (auto refusal = read->fitToStyle(style->beatCount())) {
        if (why) *why = *refusal;
        return std::nullopt;
    }
    SavedTrackForRendering loaded;
    loaded.style = style;
    loaded.speedFactor = read->speedFactor();
    loaded.track = read->takeTrack();
    return loaded;
}

}  // namespace korvane
