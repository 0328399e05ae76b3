#include "cli/CommandErrors.h"

#include "cli/TerminalText.h"

namespace korvane::cli {

CommandResult complain(const CommandContext& context, std::string_view command,
                       const std::string& message, CommandResult result) {
    // Paths and names in the message come from outside: no control character reaches the
    // terminal, and the complaint stays one line.
    context.err << "korvane-cli" << (command.empty() ? "" : " ") << command << ": "
                << printable(message);
    // A usage error points at the help instead of repeating it.
    if (result == CommandResult::kBadUsage) {
        context.err << " (see korvane-cli " << command << (command.empty() ? "" : " ") << "--help)";
    }
    context.err << "\n";
    return result;
}

void note(const CommandContext& context, std::string_view command, const std::string& message) {
    if (context.verbosity == Verbosity::kQuiet) return;
    complain(context, command, message, CommandResult::kSuccess);
}

std::optional<std::string> takeDocumentArgument(const std::string& arg,
                                                std::optional<std::string>& document) {
    if (arg.size() > 1 && arg[0] == '-') return "unknown option \"" + arg + "\"";
    if (document) return "one document at a time";
    document = arg;
    return std::nullopt;
}

}  // namespace korvane::cli
