#pragma once

#include <string>
#include <vector>

#include "cli/Command.h"

namespace korvane::cli {

// `render SET.kvset -o OUT.wav|OUT.m4a [--click-only] [--split DIR] [options]`: the whole set as
// it plays live, segues joined on the beat, two seconds after a song that stops; --split also
// writes each song's part of it as a file of its own.
CommandResult renderSet(const CommandContext& context, const std::vector<std::string>& args);

}  // namespace korvane::cli
