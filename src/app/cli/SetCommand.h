#pragma once

#include "cli/Command.h"

namespace korvane::cli {

// `set new -o SET.kvset [--segue] [--name N] [--force] SONG.kvd...`: writes a set list of the
// songs in order, each at its document's tempo, ending with a stop (or all joined with --segue).
Command setCommand();

}  // namespace korvane::cli
