/*
 * Turns a file, or an already read track document, into a session, or into a SessionRefusal saying
 * why not. The checks run in order: readable document, known style number, track that fits its
 * style. The first failure returns at once, with no session built.
 */
#include "model/SessionLoader.h"

#include "model/GenreCatalogue.h"
#include "model/TrackDocumentBounds.h"
#include "model/VXStyle.h"
#include "model/VXTrack.h"

namespace korvane {

std::string SessionRefusal::cause() const {
    switch (reason) {
        case Reason::kDocument:
            return document.detail;
        case Reason::kUnknownStyle:
            return "style " + std::to_string(styleNumber) + " is not in the catalogue";
        case Reason::kTooLong:
            return detail;
    }
    // Reached only for a reason value outside the listed cases.
    return detail;
}

SessionLoader::Result SessionLoader::load(const std::filesystem::path& path) const {
    Result result;
    std::optional<TrackDocument> document = TrackDocument::read(path, &result.refusal.document);
    if (!document) {
        result.refusal.reason = SessionRefusal::Reason::kDocument;
        // read has already filled result.refusal.document; its detail is copied so that detail is
        // set for every reason.
        result.refusal.detail = result.refusal.document.detail;
        return result;
    }
    return load(std::move(*document));
}

SessionLoader::Result SessionLoader::load(TrackDocument document) const {
    Result result;
    const VXStyle* style = m_catalogue.styleByNumber(document.styleNumber());
    if (style == nullptr) {
        result.refusal.reason = SessionRefusal::Reason::kUnknownStyle;
        result.refusal.styleNumber = document.styleNumber();
        result.refusal.detail = result.refusal.cause();
        return result;
    }
    const std::optional<std::string> refused = document.fitToStyle(style->beatCount());
    if (refused) {
        result.refusal.reason = SessionRefusal::Reason::kTooLong;
        result.refusal.detail = *refused;
        return result;
    }
    LoadedSession loaded;
    // The notes are copied after fitToStyle, so they include any notes that fitting added.
    loaded.notes = document.notes();
    loaded.genreName = document.genreName();
    loaded.writtenSpeed = document.playbackSpeed();
    loaded.speedWasValid = TrackDocument::isValidSpeed(document.playbackSpeed());
    loaded.loopMarkers = document.loopMarkers();

    // The style first, so the loop's bars are counted in the document's own style.
    auto session = std::make_unique<Session>();
    session->setStyle(style);
    session->setTrack(std::shared_ptr<VXTrack>(document.takeTrack()));
    session->setSpeedFactor(document.speedFactor());
    if (const auto& markers = loaded.loopMarkers) {
        // An end of 0 means the last whole bar: with 12 whole bars, markers 2 and 0 become the
        // loop 2 to 12. Without markers, the whole-track loop set by setTrack stays.
        session->setLoop(
            {markers->startBar, markers->endBar == 0 ? session->wholeBars() : markers->endBar});
    }
    loaded.session = std::move(session);
    result.loaded = std::move(loaded);
    return result;
}

}  // namespace korvane
