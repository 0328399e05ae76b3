#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "cli/Command.h"
#include "model/GenreCatalogue.h"
#include "model/SessionLoader.h"

namespace korvane::cli {

// A track document read for a command by the same loader the application uses, with the
// catalogue its session points into.
struct LoadedDocument {
    std::unique_ptr<GenreCatalogue> catalogue;
    LoadedSession loaded;

    const Session& session() const { return *loaded.session; }
    const std::shared_ptr<VXTrack>& track() const { return loaded.session->track(); }
    const VXStyle* style() const { return loaded.session->style(); }
    double speedFactor() const { return loaded.session->speedFactor(); }

    // Reads `path` (a path or a demo name); on bad input writes one line to the context's error
    // stream, through `refuse` when given, and gives nothing.
    static std::optional<LoadedDocument> load(
        const CommandContext& context, const std::string& command, const std::string& path,
        const std::function<CommandResult(const std::string&)>& refuse = {});

    // What a command says of a document the loader refused.
    static std::string refusalMessage(const std::string& path, const SessionRefusal& refusal);
};

}  // namespace korvane::cli
