#pragma once

#include <memory>
#include <optional>
#include <string>

#include "cli/Command.h"
#include "model/GenreCatalogue.h"
#include "model/TrackDocument.h"

namespace korvane::cli {

// A track document read for playing or rendering, with the catalogue and the style it names.
struct LoadedDocument {
    std::unique_ptr<GenreCatalogue> catalogue;
    std::shared_ptr<VXTrack> track;
    const VXStyle* style = nullptr;
    double speedFactor = 1.0;  // the document's, held to the tempo range; 1.0 when not valid
    bool speedWasValid = true;
    std::optional<TrackDocument::LoopMarkers> loopMarkers;

    // Reads `path`; on bad input writes one line to the context's error stream and gives
    // nothing.
    static std::optional<LoadedDocument> load(const CommandContext& context,
                                              const std::string& command, const std::string& path);
};

}  // namespace korvane::cli
