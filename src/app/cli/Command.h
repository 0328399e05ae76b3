#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/StorageRoots.h"

namespace korvane::cli {

// How a command ended; the program turns it into its exit status.
enum class CommandResult {
    kSuccess,   // 0
    kFailure,   // 1: the work itself failed (a content file, a full disk)
    kBadInput,  // 2: missing, unreadable or unacceptable input
    kBadUsage,  // 2, after the usage text
    // Stopped by SIGINT, SIGTERM or SIGHUP after removing what it started; the program then
    // ends by that signal.
    kInterrupted,
};

// How much a command says besides its results and errors.
enum class Verbosity {
    kQuiet,    // -q: errors only
    kNormal,   // progress and notes
    kVerbose,  // -v: more detail, the sound libraries' own messages included
};

// What a command is given: the storage roots after the root options, and where to write.
struct CommandContext {
    const StorageRoots& roots;
    std::ostream& out;
    std::ostream& err;
    Verbosity verbosity = Verbosity::kNormal;
};

// One command of korvane-cli, listed in the usage text by its synopsis and summary.
struct Command {
    std::string name;
    std::string synopsis;  // e.g. "catalogue [--json]"
    std::string summary;
    CommandResult (*run)(const CommandContext& context, const std::vector<std::string>& args);
};

}  // namespace korvane::cli
