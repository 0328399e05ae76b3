#pragma once

#include <string>
#include <vector>

#include "cli/Command.h"

namespace korvane::cli {

// `check SET.kvset`: the set's songs in order, by title, with tempo, count-in, end and length,
// and the set's total length; every song that cannot be read is named (status 1).
CommandResult checkSet(const CommandContext& context, const std::vector<std::string>& args);

}  // namespace korvane::cli
