#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::cli {

// One option of a command as its help shows it.
struct HelpOption {
    std::string flags;  // e.g. "--bpm N"
    std::string text;
};

// What `korvane-cli CMD --help`, `help CMD` and the manual page say about one command.
struct CommandHelp {
    std::string name;
    std::string synopsis;  // after "korvane-cli "
    std::string summary;   // one line for the command list
    std::string description;
    std::vector<HelpOption> options;
    std::vector<std::string> examples;  // each after "korvane-cli "
};

// The help of every command, in the order the program lists them, and the texts shared by the
// program's own help and the manual page. Every line printed fits in 80 columns.
class HelpTexts {
  public:
    static constexpr std::size_t kColumns = 80;

    static const std::vector<CommandHelp>& commands();
    // Nothing for a name that is no command.
    static const CommandHelp* command(std::string_view name);

    static void printCommand(std::ostream& out, const CommandHelp& help);
    static void printProgram(std::ostream& out);
    // The manual page in roff (man(7)), made from the same texts.
    static void printManPage(std::ostream& out, std::string_view version);

    // `text` broken into lines of at most `width` characters (words longer than that stay
    // whole); multi-byte characters count once.
    static std::vector<std::string> wrap(std::string_view text, std::size_t width);
};

}  // namespace korvane::cli
