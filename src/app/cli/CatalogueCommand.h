#pragma once

#include "cli/Command.h"

namespace korvane::cli {

// `catalogue [--json]`: lists the top-level genres with their sub-genres and styles, as text or
// as one JSON array.
Command catalogueCommand();

}  // namespace korvane::cli
