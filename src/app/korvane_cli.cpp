// korvane-cli: the headless front end. Root options choose the storage folders, then one command
// does its work; each command lives in its own file under cli/.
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
#include "cli/Interruption.h"
#include "cli/PartFiles.h"
#include "cli/PlayCommand.h"
#include "cli/RenderCommand.h"
#include "model/GenreCatalogue.h"
#include "model/GenreInstaller.h"
#include "platform/StorageRoots.h"

namespace korvane::cli {
namespace {

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;
constexpr int kExitBadInput = 2;
constexpr int kExitSignalBase = 128;

const std::vector<Command>& commands() {
    static const std::vector<Command> kCommands{catalogueCommand(), checkCommand(), renderCommand(),
                                                playCommand()};
    return kCommands;
}

void printUsage(std::ostream& out) {
    out << "Usage: korvane-cli [root options] <command> [options]\n\nCommands:\n";
    for (const Command& command : commands()) {
        out << "  " << command.synopsis << "\n      " << command.summary << "\n";
    }
    out << "\nRoot options (each also read from the environment variable shown):\n"
           "  --resources DIR   application content (KORVANE_RESOURCES_DIR)\n"
           "  --library DIR     installed genres and the autosave (KORVANE_LIBRARY_DIR)\n"
           "  --documents DIR   saved tracks (KORVANE_DOCUMENTS_DIR)\n"
           "  --temp DIR        recordings and renderings (KORVANE_TEMP_DIR)\n"
           "  --config DIR      settings (KORVANE_CONFIG_DIR)\n"
           "  --help            show this text\n"
           "\nExit status:\n"
           "  0  done\n"
           "  1  failed while working: a file the track needs cannot be read, the output\n"
           "     cannot be written (a full disk), the rendering holds no sound\n"
           "  2  bad usage or bad input: unknown option, missing or unreadable document,\n"
           "     a document beyond the limits, an output that exists or is the document\n"
           "  On SIGINT, SIGTERM or SIGHUP a command removes what it started, restores the\n"
           "  terminal and ends by that signal (status 128 + its number).\n";
}

// What every start does before a command runs: part files an earlier, killed run left in the
// temporary folder go, and installable genres missing from the library folder in use are
// installed from the bundle, so any --library works.
void prepare(const CommandContext& context) {
    context.roots.createWritableFolders();
    partfiles::removeStale(context.roots.temp);
    std::ostringstream ignored;  // catalogue faults are the catalogue command's to report
    if (std::optional<GenreCatalogue> catalogue = GenreCatalogue::load(context.roots, ignored)) {
        for (const std::string& failure :
             GenreInstaller::installMissing(context.roots, *catalogue).failures) {
            complain(context, "", failure, CommandResult::kSuccess);
        }
    }
}

int usageError(const std::string& message) {
    std::cerr << "korvane-cli: " << message << "\n";
    printUsage(std::cerr);
    return kExitBadInput;
}

int run(std::vector<std::string> args) {
    StorageRoots roots = StorageRoots::fromEnvironment();
    if (auto error = roots.applyOptions(args)) return usageError(*error);
    if (args.empty()) return usageError("no command given");
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        printUsage(std::cout);
        return kExitSuccess;
    }
    for (const Command& command : commands()) {
        if (command.name != args[0]) continue;
        const CommandContext context{roots, std::cout, std::cerr};
        Interruption::install();
        prepare(context);
        switch (command.run(context, {args.begin() + 1, args.end()})) {
            case CommandResult::kSuccess:
                return kExitSuccess;
            case CommandResult::kFailure:
                return kExitFailure;
            case CommandResult::kBadInput:
                return kExitBadInput;
            case CommandResult::kBadUsage:
                printUsage(std::cerr);
                return kExitBadInput;
            case CommandResult::kInterrupted:
                std::cerr << "korvane-cli " << command.name << ": interrupted\n";
                Interruption::endBySignal();
                return kExitSignalBase + Interruption::signalNumber();
        }
    }
    if (args[0].rfind("-", 0) == 0) return usageError("unknown option \"" + args[0] + "\"");
    return usageError("unknown command \"" + args[0] + "\"");
}

}  // namespace
}  // namespace korvane::cli

int main(int argc, char** argv) {
    try {
        return korvane::cli::run({argv + 1, argv + argc});
    } catch (const std::exception& error) {
        std::cerr << "korvane-cli: " << error.what() << "\n";
        return korvane::cli::kExitFailure;
    }
}
