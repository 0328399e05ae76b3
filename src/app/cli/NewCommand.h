#pragma once

#include "cli/Command.h"

namespace korvane::cli {

// korvane-cli new: a track document from an arrangement typed as words.
Command newCommand();

}  // namespace korvane::cli
