#pragma once

#include "cli/Command.h"

namespace korvane::cli {

// `render DOC.kvd -o OUT.wav|OUT.m4a [--speed X] [--automation on|off] [--count-in 0|1|2]
// [--force]`: plays the document's track once, in its own style and speed, through an offline
// engine and writes what it captured (silence trimmed) as WAV, or as AAC in m4a. An existing
// output is replaced only with --force.
Command renderCommand();

}  // namespace korvane::cli
