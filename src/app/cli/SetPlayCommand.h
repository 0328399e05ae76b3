#pragma once

#include <string>
#include <vector>

#include "cli/Command.h"

namespace korvane::cli {

// `play SET.kvset [--backend NAME] [--connect PORT] [--no-connect] [--metronome on|off]`: plays
// the set's songs in order (n next song, p previous, space pauses, q quits). A song that segues
// goes straight into the next; after one that stops the next waits at its start for space
// (without a terminal it plays on).
CommandResult playSet(const CommandContext& context, const std::vector<std::string>& args);

}  // namespace korvane::cli
