#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/Command.h"

namespace korvane::cli {

// Writes "korvane-cli COMMAND: message" to the error stream as one line (an empty command
// leaves out its name) and gives `result`, so every command's complaints read alike. A usage
// error ends by pointing at the command's help.
CommandResult complain(const CommandContext& context, std::string_view command,
                       const std::string& message, CommandResult result);

// The same for a remark that is no error; nothing with --quiet.
void note(const CommandContext& context, std::string_view command, const std::string& message);

// An argument none of the command's options took: the document, unless it looks like an
// option or a document is already given. Gives the complaint when it cannot be taken.
std::optional<std::string> takeDocumentArgument(const std::string& arg,
                                                std::optional<std::string>& document);

}  // namespace korvane::cli
