/*
 * Holds the help for every command in one static table and renders it three ways: one command's
 * help, the program's overview and a roff manual page. Plain text goes through wrap, which breaks
 * on spaces at a width counted in UTF-8 characters. printOptions lays a flag and its wrapped text
 * into two columns, and printParagraph wraps text line by line. The manual page skips wrapping and
 * escapes text through roff, leaving line filling to the formatter. commands() is the single
 * source for all three, and command() looks a name up in it.
 */
#include "cli/HelpTexts.h"

#include <algorithm>

namespace korvane::cli {
namespace {

// The column where option descriptions start; flags that reach it get their own line.
constexpr std::size_t kOptionColumn = 24;
// The narrower column for the program help's command list, since command names are short.
constexpr std::size_t kCommandColumn = 14;
// The indent of a wrapped usage line's continuation.
constexpr std::string_view kContinuation = "        ";

// Built once on first use and shared by each command's help, the program help and the manual page.
const std::vector<HelpOption>& commonOptions() {
    static const std::vector<HelpOption> kOptions{
        {"-q, --quiet", "errors only: no progress, no notes"},
        {"-v, --verbose", "more detail, and the sound libraries' own messages"},
        {"-h, --help", "this command's help"},
        {"--resources DIR", "application content (KORVANE_RESOURCES_DIR)"},
        {"--library DIR", "installed genres and the autosave (KORVANE_LIBRARY_DIR)"},
        {"--documents DIR", "saved tracks (KORVANE_DOCUMENTS_DIR)"},
        {"--temp DIR", "recordings and renderings (KORVANE_TEMP_DIR)"},
        {"--config DIR", "settings (KORVANE_CONFIG_DIR)"},
    };
    return kOptions;
}

std::size_t columns(std::string_view text) {
    // UTF-8 continuation bytes take no column of their own.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        // For example, "é" is two bytes but one column.
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

void printOptions(std::ostream& out, const std::vector<HelpOption>& options,
                  std::size_t column = kOptionColumn) {
    for (const HelpOption& option : options) {
        // Only the width right of the column is left for the description.
        const std::vector<std::string> lines =
            HelpTexts::wrap(option.text, HelpTexts::kColumns - column);
        std::string first = "  " + option.flags;
        // Flags need two spaces of gap before the column. For example, "  --transport
        // master|follow" is 27 columns, past 24, so it is printed alone and the description starts
        // on the next line.
        if (columns(first) + 2 > column) {
            out << first << "\n";
            first.clear();
        }
        for (std::size_t i = 0; i < lines.size(); ++i) {
            std::string head = i == 0 ? first : std::string();
            // Pads the flags, or an empty head on later lines, to the description column. The
            // check above keeps the flags shorter than the column, so nothing is cut.
            head.resize(column, ' ');
            out << head << lines[i] << "\n";
        }
    }
}

// Splits at explicit newlines and wraps each piece. Because the loop runs while at <= size, empty
// text or a trailing newline still prints one empty line.
void printParagraph(std::ostream& out, std::string_view text, std::string_view indent) {
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        for (const std::string& line :
             HelpTexts::wrap(text.substr(at, end - at), HelpTexts::kColumns - indent.size())) {
            out << indent << line << "\n";
        }
        at = end + 1;
    }
}

// Roff treats a leading dot or quote as a request and a backslash as an escape.
std::string roff(std::string_view text) {
    std::string result;
    for (char c : text) {
        if (c == '\\') {
            result += "\\e";
        } else if (c == '-') {
            // A hyphen written as \- stays a real minus in the page, so option dashes keep their
            // form.
            result += "\\-";
        } else {
            result += c;
        }
    }
    // Only the first character is checked, so callers pass one line at a time where a later line
    // could start with a dot.
    if (!result.empty() && (result[0] == '.' || result[0] == '\'')) result.insert(0, "\\&");
    return result;
}

// The exit statuses, as the program help and the manual page give them.
constexpr std::string_view kExitStatuses =
    "  0  done\n"
    "  1  failed while working: a file the track needs cannot be read, the output\n"
    "     cannot be written (a full disk), the rendering holds no sound\n"
    "  2  bad usage or bad input: unknown option, missing or unreadable document,\n"
    "     a document beyond the limits, an output that exists or is the document\n"
    "  On SIGINT, SIGTERM or SIGHUP a command removes what it started, restores the\n"
    "  terminal and ends by that signal (status 128 + its number).\n";

}  // namespace

// Greedy wrapping: each word goes on the current line unless the line is non-empty and the word
// would pass the width. For example, width 10 and "aaa bbb ccc" give "aaa bbb" and "ccc", since 7
// + 1 + 3 = 11. Runs of spaces collapse to one, and a word longer than the width stands alone,
// unbroken.
std::vector<std::string> HelpTexts::wrap(std::string_view text, std::size_t width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = text.find_first_not_of(' ', at);
        // Trailing spaces end the scan without adding an empty word.
        if (start == std::string_view::npos) break;
        const std::size_t end = std::min(text.find(' ', start), text.size());
        const std::string_view word = text.substr(start, end - start);
        if (!line.empty() && columns(line) + 1 + columns(word) > width) {
            lines.push_back(line);
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += word;
        at = end;
    }
    // Empty or all-space text still yields one empty line, so callers always get at least one line
    // to print.
    if (!line.empty() || lines.empty()) lines.push_back(line);
    return lines;
}

// The order here is the order of the program help and the manual page. A "\n" in a description is
// a line break that both printParagraph and the manual page keep.
const std::vector<CommandHelp>& HelpTexts::commands() {
    static const std::vector<CommandHelp> kCommands{
        {"catalogue",
         "catalogue [--json]",
         "list the genres, sub-genres, styles and demo tracks",
         "Lists every genre with its sub-genres, and for each style its number, tempo and time "
         "signature. Style numbers are what `new --style` takes; demo names (such as Funk-7a) "
         "can be given to `render` and `play` instead of a document.",
         {{"--json", "as one JSON array"}},
         {"catalogue", "catalogue --json"}},
        {"check",
         "check DOC.kvd|DEMO|SET.kvset [--blocks] [--json]",
         "show what a track document holds: arrangement, sections, length",
         "Reads a track document and tells what a musician needs: its style and tempo (and "
         "which note the BPM counts), its length at the saved tempo, the sections with their "
         "bars and start times, the loop markers and the arrangement in the words `new` "
         "takes. Lists what reading the document repairs or ignores. Given a set list, lists "
         "its songs by title with their tempo, count-in, end and length, and the set's total; "
         "every song that cannot be read is named (status 1).",
         {{"--blocks", "also every block with its bar and start time"},
          {"--json", "as one JSON object"}},
         {"check Song-Me.kvd", "check Song-Me.kvd --blocks", "check Funk-7a --json",
          "check Friday.kvset"}},
        {"new",
         "new --style N \"ARRANGEMENT\" -o SONG.kvd [--name T] [--author A]",
         "write a track document from an arrangement typed as words",
         "The arrangement is words separated by spaces:\n"
         "A, B, C: a groove of that variation, one block long.\n"
         "Afill1, Bfill2, Cfill3: a fill (fill1 to fill3) of that variation.\n"
         "Aend, Bend, Cend: an ending.\n"
         "WORD:N: that block N beats long (default and longest: the style's block).\n"
         "WORD*N: the word N times (A*4).\n"
         "rest:N: N silent beats (at most 64 of the style's blocks).\n"
         "[Name]: a section name (up to 10 characters) on the bar where the next word "
         "starts.\n"
         "Unknown words are refused with their position. `check` prints an arrangement in "
         "the same words.",
         {{"--style N", "the style number (see `catalogue`)"},
          {"-o, --output FILE", "the document to write (.kvd)"},
          {"--name T", "the track's name"},
          {"--author A", "the track's author"},
          {"--bpm N", "the tempo saved with the track (default: the style's)"},
          {"--force", "replace an existing file"}},
         {"new --style 7 \"[Intro] A*2 [Verse] A*4 Bfill1 [Chorus] B*3 Bfill2 rest:4 Aend\" "
          "-o Song.kvd --name Song --author Me"}},
        {"render",
         "render DOC.kvd|DEMO...|SET.kvset -o OUT.wav|OUT.m4a|FOLDER [options]",
         "play tracks once, offline, into WAV or m4a files",
         "Renders a document's track once from start to end, faster than real time, at the "
         "document's tempo unless told otherwise. With several documents, -o names a folder "
         "and each track is written there as Title-Author.wav (or .m4a); a bad document is "
         "reported and skipped. A demo name from `catalogue` stands for that demo document. "
         "A set list renders as it plays live: a song that segues hands over on the beat, "
         "one that stops is followed by 2 seconds of silence.",
         {{"-o, --output PATH", "the file to write, or the folder for several documents"},
          {"--format wav|m4a", "the files written into a folder (default wav)"},
          {"--bpm N",
           "tempo in beats per minute, within the tempo control's range "
           "(half to one and a half times the style's)"},
          {"--speed X", "tempo as a factor of the style's, 0.5 to 2"},
          {"--count-in 0|1|2", "bars of count-in (default: the player's setting)"},
          {"--metronome on|off", "the click (default: as the document saved it)"},
          {"--cymbal on|off", "crash cymbals after fills (default on)"},
          {"--loops N", "play the loop markers' bars N times, then the rest of the track"},
          {"--seed N", "the crash cymbals' random choice, made repeatable"},
          {"--automation on|off", "block-by-block mixing (default on)"},
          {"--stems DIR", "one WAV per channel into DIR, all of one length, for a DAW"},
          {"--click-only", "the metronome (and count-in) alone, for in-ear monitors"},
          {"--midi FILE.mid",
           "the tempo map for a DAW: tempo, signature, a marker per section "
           "and block"},
          {"--split DIR", "a set list: also each song's part of it as a WAV in DIR"},
          {"--force", "replace existing files"}},
         {"render Song-Me.kvd -o Song.wav --bpm 96 --count-in 1",
          "render Song-Me.kvd -o Click.wav --click-only --count-in 1",
          "render Song-Me.kvd --stems Stems/ --seed 7", "render *.kvd -o Tonight/ --format m4a",
          "render Song-Me.kvd -o Song.wav --midi Song.mid", "render Funk-7a -o Funk.wav --loops 4",
          "render Friday.kvset -o Friday.wav --split Songs/"}},
        {"play",
         "play DOC.kvd|DEMO|SET.kvset [options]",
         "play a track through the sound card (space pauses, q quits)",
         "Plays the track in a loop between its loop markers until q is pressed (once "
         "through when no terminal is attached). Bars count from 1, as the timeline shows "
         "them. A set list plays its songs in order: n next song, p previous; a song that "
         "stops leaves the next one waiting for space (without a terminal it plays on).",
         {{"--bpm N", "tempo in beats per minute, within the tempo control's range"},
          {"--speed X", "tempo as a factor of the style's, 0.5 to 2"},
          {"--count-in 0|1|2", "bars of count-in before the first bar"},
          {"--metronome on|off", "the click (default: as the document saved it)"},
          {"--from BAR", "start at that bar"},
          {"--loop A-B", "loop bars A to B (both played)"},
          {"--backend NAME",
           "portaudio (default), jack or null; a named back end that "
           "cannot start is an error, the default falls back to null"},
          {"--connect PORT",
           "JACK: connect to this port instead of the system playback "
           "ports (may be given twice)"},
          {"--no-connect", "JACK: leave the output ports unconnected"},
          {"--clock",
           "JACK: send MIDI beat clock on Korvane:clock_out (24 ticks a quarter note, at "
           "the tempo played; Start, Stop, Continue, Song Position)"},
          {"--clock-count-in", "JACK: the clock starts with the count-in, not after it"},
          {"--transport master|follow",
           "JACK: be the transport's timebase master (bars, beats and tempo for a DAW or "
           "looper), or start and stop with the transport another client rolls"},
          {"--control",
           "JACK: take a foot switch or pads on Korvane:control_in (default: sustain "
           "pedal plays and pauses, notes 60 rewind, 62 previous and 64 next section, "
           "65 tap tempo; the settings' mapping when saved)"}},
         {"play Song-Me.kvd --bpm 90 --count-in 2 --loop 5-8",
          "play Song-Me.kvd --from 9 --metronome on", "play Funk-7a --backend jack",
          "play Funk-7a --backend jack --clock --transport master --control"}},
        {"set",
         "set new -o SET.kvset [--segue] [--name N] SONG.kvd|DEMO...",
         "write a set list: the night's songs in order",
         "Writes a set list (.kvset) of the songs in the order given, each at its document's "
         "tempo with no count-in and ending with a stop. A song must lie beside the set (or "
         "below its folder), in the documents folder, or be a demo: the set names it from "
         "there. `check`, `render` and `play` take the set.",
         {{"-o, --output FILE", "the set list to write (.kvset)"},
          {"--segue", "join every song to the next on the beat"},
          {"--name N", "the set's name (default: the file's)"},
          {"--force", "replace an existing file"}},
         {"set new -o Friday.kvset Opener.kvd Ballad.kvd Funk-7a",
          "set new -o Medley.kvset --segue One.kvd Two.kvd"}},
        {"help",
         "help [COMMAND]",
         "show the help of the program or of one command",
         "The same as `korvane-cli COMMAND --help`.",
         {},
         {"help render"}},
    };
    return kCommands;
}

// Exact, case-sensitive match by name; an unknown name gives nullptr for the caller to handle.
const CommandHelp* HelpTexts::command(std::string_view name) {
    for (const CommandHelp& help : commands()) {
        if (help.name == name) return &help;
    }
    return nullptr;
}

void HelpTexts::printCommand(std::ostream& out, const CommandHelp& help) {
    // A long synopsis goes on indented under its first line.
    const std::vector<std::string> usage = HelpTexts::wrap(
        "Usage: korvane-cli " + help.synopsis, HelpTexts::kColumns - kContinuation.size());
    for (std::size_t i = 0; i < usage.size(); ++i)
        out << (i == 0 ? "" : kContinuation) << usage[i] << "\n";
    out << "\n";
    printParagraph(out, help.description, "");
    if (!help.options.empty()) {
        out << "\nOptions:\n";
        printOptions(out, help.options);
    }
    out << "\nCommon options:\n";
    printOptions(out, commonOptions());
    if (!help.examples.empty()) {
        // "Example" or "Examples", by the count.
        out << "\nExample" << (help.examples.size() > 1 ? "s" : "") << ":\n";
        for (const std::string& example : help.examples) {
            // Each example is prefixed with the program name and wrapped under a two-space indent.
            printParagraph(out, "korvane-cli " + example, "  ");
        }
    }
}

void HelpTexts::printProgram(std::ostream& out) {
    out << "Usage: korvane-cli [options] COMMAND [command options]\n\n"
           "Drum backing tracks from the command line.\n\nCommands:\n";
    for (const CommandHelp& help : commands()) {
        // Each command goes through printOptions as a one-entry list, so its summary wraps at the
        // narrower command column.
        printOptions(out, {{help.name, help.summary}}, kCommandColumn);
    }
    out << "\nOptions (before or after the command):\n";
    printOptions(out, commonOptions());
    // --version is written here by hand because it belongs to the program help, not to
    // commonOptions.
    out << "  --version             the program's version\n"
           "\nExit status:\n"
        << kExitStatuses
        << "\n`korvane-cli COMMAND --help` shows a command's options and examples.\n";
}

// Writes the .TH header with an empty date field, then one bold program name and escaped synopsis
// line per command.
void HelpTexts::printManPage(std::ostream& out, std::string_view version) {
    out << ".TH KORVANE-CLI 1 \"\" \"korvane-cli " << version << "\" \"User Commands\"\n"
        << ".SH NAME\nkorvane\\-cli \\- drum backing tracks from the command line\n"
        << ".SH SYNOPSIS\n";
    for (const CommandHelp& help : commands()) {
        out << ".B korvane\\-cli\n" << roff(help.synopsis) << "\n.br\n";
    }
    out << ".SH DESCRIPTION\nArranges, checks, plays and renders the drum backing tracks of "
           "Korvane: track documents (.kvd), the genre catalogue and its demo tracks.\n";
    out << ".SH COMMANDS\n";
    for (const CommandHelp& help : commands()) {
        out << ".SS " << roff(help.name) << "\n" << roff(help.summary) << ".\n.PP\n";
        std::size_t at = 0;
        const std::string& text = help.description;
        // The description is escaped line by line with .br after each, so explicit line breaks
        // survive and each line's leading dot or quote is caught.
        while (at <= text.size()) {
            const std::size_t end = std::min(text.find('\n', at), text.size());
            out << roff(std::string_view(text).substr(at, end - at)) << "\n.br\n";
            at = end + 1;
        }
        for (const HelpOption& option : help.options) {
            out << ".TP\n.B " << roff(option.flags) << "\n" << roff(option.text) << "\n";
        }
        for (const std::string& example : help.examples) {
            // Examples sit in no-fill blocks, so the formatter keeps each on one line as typed.
            out << ".PP\n.nf\nkorvane\\-cli " << roff(example) << "\n.fi\n";
        }
    }
    out << ".SH OPTIONS\n";
    for (const HelpOption& option : commonOptions()) {
        out << ".TP\n.B " << roff(option.flags) << "\n" << roff(option.text) << "\n";
    }
    out << ".TP\n.B \\-\\-version\nthe program's version\n";
    // The exit statuses go into a no-fill block, so their hand-made alignment is kept; every line
    // starts with spaces, so none reads as a request.
    out << ".SH EXIT STATUS\n.nf\n" << roff(kExitStatuses) << ".fi\n";
}

}  // namespace korvane::cli
