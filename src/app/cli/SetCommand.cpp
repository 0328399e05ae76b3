/*
 * Provides the `set` command, whose only subcommand is `new`. `run` passes the remaining arguments
 * to `writeNew`. `writeNew` parses the options and song arguments and checks the output name, song
 * count and any existing file. It then loads each song as the set would play it, converts its path
 * to a name a set may store, and records its whole-number tempo and end. Finally it writes the set
 * list with `SetListDocument::write`.
 */
#include "cli/SetCommand.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "cli/CommandErrors.h"
#include "cli/DocumentArgument.h"
#include "cli/LoadedDocument.h"
#include "cli/LoadedSet.h"
#include "cli/TerminalText.h"
#include "model/SetListDocument.h"
#include "model/TempoRounding.h"
#include "model/VXStyle.h"

namespace korvane::cli {
namespace {

namespace fs = std::filesystem;

CommandResult usage(const CommandContext& context, const std::string& message) {
    return complain(context, "set", message, CommandResult::kBadUsage);
}

CommandResult badInput(const CommandContext& context, const std::string& message) {
    return complain(context, "set", message, CommandResult::kBadInput);
}

CommandResult writeNew(const CommandContext& context, const std::vector<std::string>& args) {
    fs::path output;
    std::optional<std::string> name;
    bool segue = false;
    bool force = false;
    std::vector<std::string> songs;
    // `-o`, `--output` and `--name` consume the next argument. Any other argument that starts with
    // '-' and is longer than one character is rejected, so a lone "-" is taken as a song.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-o" || arg == "--output") {
            if (i + 1 >= args.size()) return usage(context, arg + " needs a file");
            output = args[++i];
        } else if (arg == "--name") {
            if (i + 1 >= args.size()) return usage(context, "--name needs a name");
            name = args[++i];
        } else if (arg == "--segue") {
            segue = true;
        } else if (arg == "--force") {
            force = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usage(context, "unknown option \"" + arg + "\"");
        } else {
            songs.push_back(arg);
        }
    }
    if (output.empty()) return usage(context, "no output given (-o SET.kvset)");
    if (!LoadedSet::isSetArgument(output.string()))
        return usage(context, "the output must end in .kvset");
    if (songs.empty()) return usage(context, "no songs given");
    if (songs.size() > SetList::kMaxSongs) {
        return usage(context, std::to_string(songs.size()) + " songs: a set holds at most " +
                                  std::to_string(SetList::kMaxSongs));
    }
    std::error_code error;
    // If the existence check itself fails, `exists` returns false, and the file is treated as
    // absent.
    if (fs::exists(output, error) && !force)
        return badInput(context, output.string() + " already exists (--force replaces it)");

    const SetListPaths paths = LoadedSet::pathsFor(context.roots, output);
    SetList set;
    // Without `--name`, the set takes its name from the output's stem: "friday.kvset" becomes
    // "friday".
    set.name = name.value_or(output.stem().string());
    for (const std::string& song : songs) {
        const fs::path file = resolveDocument(context.roots, song);
        // Read as the set will be played, so a song that cannot be is refused now.
        std::optional<LoadedDocument> loaded = LoadedDocument::load(context, "set", song);
        if (!loaded) return CommandResult::kBadInput;
        // Only songs beside the set, in the documents folder or among the demos get a name; any
        // other song aborts the whole command before anything is written.
        const std::optional<std::string> named = paths.nameFor(file);
        if (!named) {
            return badInput(context, song +
                                         " is neither beside the set, in the documents folder "
                                         "nor a demo; a set names only those");
        }
        SetListSong entry;
        entry.path = *named;
        // The stored tempo is the style's BPM combined with the document's speed factor and
        // rounded to a whole number.
        entry.bpm = TempoRounding::wholeBpm(loaded->style()->bpm(), loaded->speedFactor());
        entry.end = segue ? SetListSong::End::kSegue : SetListSong::End::kStop;
        set.add(std::move(entry));
    }
    // With `--segue`, every song joins the next except the last, which is forced to stop. `songs`
    // is non-empty here, so `back()` is valid.
    if (segue) set.songs.back().end = SetListSong::End::kStop;  // nothing to join the last to
    std::string why;
    if (!SetListDocument::write(output, set, &why)) {
        return complain(context, "set", "cannot write " + output.string() + ": " + why,
                        CommandResult::kFailure);
    }
    // On success, the written path is printed unless output is quiet.
    if (context.verbosity != Verbosity::kQuiet) context.out << printable(output.string()) << "\n";
    return CommandResult::kSuccess;
}

CommandResult run(const CommandContext& context, const std::vector<std::string>& args) {
    if (args.empty()) return usage(context, "no set command given (set new)");
    // Only the arguments after "new" are passed on.
    if (args[0] == "new") return writeNew(context, {args.begin() + 1, args.end()});
    return usage(context, "unknown set command \"" + args[0] + "\"");
}

}  // namespace

// Registers the command's name, usage line, description and handler.
Command setCommand() {
    return Command{"set", "set new -o SET.kvset [--segue] SONG.kvd|DEMO...",
                   "write a set list: the night's songs in order", &run};
}

}  // namespace korvane::cli
