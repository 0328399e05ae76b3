#pragma once

#include "cli/Command.h"

namespace korvane::cli {

// `check DOC.kvd [--json]`: reads a track document as the application would and reports what it
// holds (name, author, genre, style, blocks, beats, bars, loop markers, speed) and what reading
// it repaired or ignored. A file that is no document, or names a style the catalogue lacks, is
// bad input.
Command checkCommand();

}  // namespace korvane::cli
