#pragma once

#include "cli/Command.h"

namespace korvane::cli {

// `play DOC.kvd [--backend portaudio|jack|null]`: plays the document's track through the sound
// card (the null back end without one) as the application would, loop markers included, showing
// the bar and beat. On a terminal space pauses and resumes and q quits; otherwise it plays the
// track once.
Command playCommand();

}  // namespace korvane::cli
