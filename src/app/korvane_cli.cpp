// korvane-cli: the headless front end. Root options choose the storage folders, then one command
// does its work; each command lives in its own file under cli/.
#include <algorithm>
#include <exception>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CatalogueCommand.h"
#include "cli/CheckCommand.h"
#include "cli/Command.h"
#include "cli/CommandErrors.h"
#include "cli/HelpTexts.h"
#include "cli/Interruption.h"
#include "cli/LoadedSet.h"
#include "cli/NewCommand.h"
#include "cli/PartFiles.h"
#include "cli/PlayCommand.h"
#include "cli/RenderCommand.h"
#include "cli/SetCheckCommand.h"
#include "cli/SetCommand.h"
#include "cli/SetPlayCommand.h"
#include "cli/SetRenderCommand.h"
#include "model/GenreCatalogue.h"
#include "model/GenreInstaller.h"
#include "platform/StorageRoots.h"

namespace korvane::cli {
namespace {

// 2 is for bad input or usage. Interrupted runs return 128 plus the signal number, as shells do.
constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;
constexpr int kExitBadInput = 2;
constexpr int kExitSignalBase = 128;

const std::vector<Command>& commands() {
    // Built on the first call and kept for the whole run. run matches the first argument against
    // these names in this order.
    static const std::vector<Command> kCommands{catalogueCommand(), checkCommand(), newCommand(),
                                                renderCommand(),    playCommand(),  setCommand()};
    return kCommands;
}

// check, render and play take a set list as well as a track: the set's own command then runs.
CommandResult (*setVariant(const std::string& command,
                           const std::vector<std::string>& args))(const CommandContext&,
                                                                  const std::vector<std::string>&) {
    // A set variant is used only when some argument is recognised as a set. Other commands get
    // nullptr even then.
    if (std::none_of(args.begin(), args.end(), LoadedSet::isSetArgument)) return nullptr;
    if (command == "check") return &checkSet;
    if (command == "render") return &renderSet;
    if (command == "play") return &playSet;
    return nullptr;
}

// What every start does before a command runs: part files an earlier, killed run left in the
// temporary folder go, and installable genres missing from the library folder in use are
// installed from the bundle, so any --library works.
void prepare(const CommandContext& context) {
    // The folders are made before stale part files are cleared from the temporary one.
    context.roots.createWritableFolders();
    partfiles::removeStale(context.roots.temp);
    std::ostringstream ignored;  // catalogue faults are the catalogue command's to report
    if (std::optional<GenreCatalogue> catalogue = GenreCatalogue::load(context.roots, ignored)) {
        for (const std::string& failure :
             GenreInstaller::installMissing(context.roots, *catalogue).failures) {
            // Each install failure goes to complain with kSuccess. prepare returns nothing, so the
            // command still runs afterwards.
            complain(context, "", failure, CommandResult::kSuccess);
        }
    }
}

int usageError(const std::string& message) {
    std::cerr << "korvane-cli: " << message << " (see korvane-cli --help)\n";
    return kExitBadInput;
}

// -q/--quiet and -v/--verbose, wherever they stand; the last one given wins.
Verbosity takeVerbosity(std::vector<std::string>& args) {
    Verbosity verbosity = Verbosity::kNormal;
    // Each verbosity flag is removed wherever it stands, so commands never see one. For "-q render
    // -v" the last, verbose, wins.
    std::erase_if(args, [&](const std::string& arg) {
        if (arg == "-q" || arg == "--quiet") {
            verbosity = Verbosity::kQuiet;
            return true;
        }
        if (arg == "-v" || arg == "--verbose") {
            verbosity = Verbosity::kVerbose;
            return true;
        }
        return false;
    });
    return verbosity;
}

bool asksForHelp(const std::vector<std::string>& args) {
    // Help counts anywhere in the arguments, not only first.
    return std::any_of(args.begin(), args.end(),
                       [](const std::string& arg) { return arg == "--help" || arg == "-h"; });
}

int showHelp(const std::string& name) {
    const CommandHelp* help = HelpTexts::command(name);
    if (help == nullptr) return usageError("no command \"" + name + "\"");
    HelpTexts::printCommand(std::cout, *help);
    return kExitSuccess;
}

int run(std::vector<std::string> args) {
    StorageRoots roots = StorageRoots::fromEnvironment();
    // Storage options are handled before anything else, and an error in them exits with 2.
    if (auto error = roots.applyOptions(args)) return usageError(*error);
    const Verbosity verbosity = takeVerbosity(args);
    // --help-man and --version count only as the first remaining argument.
    if (!args.empty() && args[0] == "--help-man") {
        HelpTexts::printManPage(std::cout, KORVANE_VERSION);
        return kExitSuccess;
    }
    if (!args.empty() && args[0] == "--version") {
        std::cout << "korvane-cli " << KORVANE_VERSION << "\n";
        return kExitSuccess;
    }
    if (args.empty()) return usageError("no command given");
    if (asksForHelp(args)) {
        // An option in first place prints the program's help. A command name first, as in "render
        // --help", prints that command's help.
        if (args[0].rfind("-", 0) == 0) {
            HelpTexts::printProgram(std::cout);
            return kExitSuccess;
        }
        return showHelp(args[0]);
    }
    // Plain "help" prints the program's help. "help NAME" prints the help for NAME, or a usage
    // error if there is no such command.
    if (args[0] == "help") {
        if (args.size() > 1) return showHelp(args[1]);
        HelpTexts::printProgram(std::cout);
        return kExitSuccess;
    }
    for (const Command& command : commands()) {
        if (command.name != args[0]) continue;
        const CommandContext context{roots, std::cout, std::cerr, verbosity};
        // Interruption handling is installed only once a command is found, and before prepare
        // runs.
        Interruption::install();
        prepare(context);
        const std::vector<std::string> commandArgs{args.begin() + 1, args.end()};
        const auto set = setVariant(command.name, commandArgs);
        // When a set variant applies, it runs instead of the command's own run.
        switch ((set != nullptr ? set : command.run)(context, commandArgs)) {
            case CommandResult::kSuccess:
                return kExitSuccess;
            case CommandResult::kFailure:
                return kExitFailure;
            case CommandResult::kBadInput:
            // Bad input and bad usage both exit with 2.
            case CommandResult::kBadUsage:
                return kExitBadInput;
            case CommandResult::kInterrupted:
                std::cerr << "korvane-cli " << command.name << ": interrupted\n";
                Interruption::endBySignal();
                // This value is returned if endBySignal comes back: 128 plus the signal number.
                return kExitSignalBase + Interruption::signalNumber();
        }
    }
    // An unmatched first argument starting with "-" is reported as an option, and anything else as
    // a command.
    if (args[0].rfind("-", 0) == 0) return usageError("unknown option \"" + args[0] + "\"");
    return usageError("unknown command \"" + args[0] + "\"");
}

}  // namespace
}  // namespace korvane::cli

int main(int argc, char** argv) {
    // Any std::exception that escapes a command becomes exit 1, with its message on stderr.
    try {
        return korvane::cli::run({argv + 1, argv + argc});
    } catch (const std::exception& error) {
        std::cerr << "korvane-cli: " << error.what() << "\n";
        return korvane::cli::kExitFailure;
    }
}
