#include "cli/LoadedDocument.h"

#include <algorithm>
#include <sstream>

#include "cli/CommandErrors.h"
#include "cli/DocumentArgument.h"
#include "model/ContentLayout.h"
#include "model/VXStyle.h"

namespace korvane::cli {

std::optional<LoadedDocument> LoadedDocument::load(const CommandContext& context,
                                                   const std::string& command,
                                                   const std::string& path) {
    const auto fail = [&](const std::string& message) -> std::optional<LoadedDocument> {
        complain(context, command, message, CommandResult::kBadInput);
        return std::nullopt;
    };
    DocumentReadFailure failure;
    std::optional<TrackDocument> document =
        TrackDocument::read(resolveDocument(context.roots, path), &failure);
    if (!document) {
        if (failure.reason == DocumentReadFailure::Reason::kUnreadable) return fail(failure.detail);
        if (failure.reason == DocumentReadFailure::Reason::kBeyondLimits)
            return fail(path + " is not a track document Korvane can play: " + failure.detail);
        return fail(path + " is not a track document: " + failure.detail);
    }
    std::ostringstream warnings;  // catalogue faults are the catalogue command's to report
    std::optional<GenreCatalogue> catalogue = GenreCatalogue::load(context.roots, warnings);
    if (!catalogue) {
        return fail("cannot read the genre descriptor " +
                    ContentLayout(context.roots).genreDescriptorPath().string());
    }
    LoadedDocument loaded;
    loaded.catalogue = std::make_unique<GenreCatalogue>(std::move(*catalogue));
    loaded.style = loaded.catalogue->styleByNumber(document->styleNumber());
    if (loaded.style == nullptr) {
        return fail(path + ": style " + std::to_string(document->styleNumber()) +
                    " is not in the catalogue");
    }
    if (auto refused = document->fitToStyle(loaded.style->beatCount())) {
        return fail(path + " is not a track document Korvane can play: " + *refused);
    }
    loaded.speedWasValid = TrackDocument::isValidSpeed(document->playbackSpeed());
    loaded.speedFactor = document->speedFactor();
    loaded.loopMarkers = document->loopMarkers();
    loaded.track = std::shared_ptr<VXTrack>(document->takeTrack());
    return loaded;
}

}  // namespace korvane::cli
