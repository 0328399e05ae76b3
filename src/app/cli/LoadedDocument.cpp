/*
 * Loads a track document for a command in three stages: read the file into a TrackDocument, load
 * the genre catalogue, then hand the document to a SessionLoader bound to that catalogue. Each
 * failure becomes one message and the result is empty. The message goes to the caller's refuse
 * callback when one is given, otherwise through complain with kBadInput. refusalMessage turns the
 * reader's or loader's refusal reason into that message and decides how the path is put in front
 * of the cause.
 */
#include "cli/LoadedDocument.h"

#include <sstream>

#include "cli/CommandErrors.h"
#include "cli/DocumentArgument.h"
#include "model/ContentLayout.h"

namespace korvane::cli {

// Session-level reasons are handled first. Only kDocument falls through to the document's own read
// failure in the second switch.
std::string LoadedDocument::refusalMessage(const std::string& path, const SessionRefusal& refusal) {
    switch (refusal.reason) {
        case SessionRefusal::Reason::kUnknownStyle:
            return path + ": " + refusal.cause();
        case SessionRefusal::Reason::kTooLong:
            return path + " is not a track document Korvane can play: " + refusal.cause();
        case SessionRefusal::Reason::kDocument:
            break;
    }
    switch (refusal.document.reason) {
        case DocumentReadFailure::Reason::kUnreadable:
            return refusal.cause();  // names the path already
        case DocumentReadFailure::Reason::kBeyondLimits:
            return path + " is not a track document Korvane can play: " + refusal.cause();
        default:
            return path + " is not a track document: " + refusal.cause();
    }
}

std::optional<LoadedDocument> LoadedDocument::load(
    const CommandContext& context, const std::string& command, const std::string& path,
    const std::function<CommandResult(const std::string&)>& refuse) {
    // Both branches make the load yield nothing. The CommandResult returned by refuse is dropped.
    const auto fail = [&](const std::string& message) -> std::optional<LoadedDocument> {
        if (refuse) {
            refuse(message);
        } else {
            complain(context, command, message, CommandResult::kBadInput);
        }
        return std::nullopt;
    };
    const std::filesystem::path file = resolveDocument(context.roots, path);
    // A document that is no track is refused before the catalogue is read.
    DocumentReadFailure failure;
    std::optional<TrackDocument> document = TrackDocument::read(file, &failure);
    if (!document) {
        SessionRefusal refusal;
        refusal.document = std::move(failure);
        return fail(refusalMessage(path, refusal));
    }
    std::ostringstream warnings;  // catalogue faults are the catalogue command's to report
    std::optional<GenreCatalogue> catalogue = GenreCatalogue::load(context.roots, warnings);
    if (!catalogue) {
        return fail("cannot read the genre descriptor " +
                    ContentLayout(context.roots).genreDescriptorPath().string());
    }
    LoadedDocument loaded;
    // The catalogue goes on the heap before the session is loaded, because the session points into
    // it. Its address must stay fixed when the LoadedDocument is moved out through the optional.
    loaded.catalogue = std::make_unique<GenreCatalogue>(std::move(*catalogue));
    SessionLoader::Result result = SessionLoader(*loaded.catalogue).load(std::move(*document));
    if (!result) return fail(refusalMessage(path, result.refusal));
    loaded.loaded = std::move(*result.loaded);
    return loaded;
}

}  // namespace korvane::cli
