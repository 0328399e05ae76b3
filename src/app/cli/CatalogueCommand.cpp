/*
 * The `catalogue` command loads the genre catalogue from the storage roots and writes every
 * top-level genre, each followed by its sub-genres and styles. The output is either indented text
 * or one JSON array. run checks its options before loading anything. With --quiet, the catalogue's
 * warnings go into a string stream that is never read. The text and JSON paths both use
 * stemsMissing, so an installed genre whose folder is absent is flagged the same way in both. Any
 * option but --json is bad usage, and a catalogue that cannot be read is bad input.
 */
#include "cli/CatalogueCommand.h"

#include <filesystem>
#include <sstream>
#include <string_view>
#include <system_error>

#include "cli/CommandErrors.h"
#include "cli/TerminalText.h"
#include "cli/TrackSummary.h"
#include "model/GenreCatalogue.h"
#include "model/TimeSignature.h"

namespace korvane::cli {
namespace {

// An installed genre whose folder is not in the library folder in use. Built-in genres share
// the resources folder, which the catalogue itself comes from.
bool stemsMissing(const VXGenre& genre) {
    // Only genres of type 1 (printed as "installed") are checked; a genre of any other type is
    // never reported as missing.
    if (genre.type() != 1) return false;
    // With the error_code overload, a folder that cannot be examined counts as missing instead of
    // throwing out of the listing.
    std::error_code error;
    return !std::filesystem::is_directory(genre.baseFolder(), error);
}

// Each sample becomes an object holding only its title and file name; an empty sample list gives
// an empty array, not null.
Value samplesAsJson(const std::vector<VXTrackSample>& samples) {
    Value list = Value::array();
    for (const auto& sample : samples) {
        list.push_back(Value{{"title", sample.title()}, {"fileName", sample.fileName()}});
    }
    return list;
}

// The time signature goes through the same TrackSummary helper as the genre's, so JSON readers see
// one shape for both.
Value styleAsJson(const VXStyle& style) {
    return Value{{"number", style.number()},
                 {"bpm", style.bpm()},
                 {"timeSignature", TrackSummary::timeSignatureJson(style.timeSignature())},
                 {"beatCount", style.beatCount()},
                 {"imageName", style.imageName()},
                 {"trackSamples", samplesAsJson(style.trackSamples())}};
}

// Builds the JSON by recursion: each sub-genre is converted by this same function first, so the
// array nests as deep as the catalogue's tree.
Value genreAsJson(const VXGenre& genre) {
    Value subGenres = Value::array();
    for (const auto& subGenre : genre.subGenres()) subGenres.push_back(genreAsJson(*subGenre));
    Value styles = Value::array();
    for (const auto& style : genre.styles()) styles.push_back(styleAsJson(*style));
    // A genre without a PDF name gets a JSON null under "pdfFileName", so the key is always
    // present.
    return Value{{"name", genre.name()},
                 {"description", genre.description()},
                 {"folder", genre.folder()},
                 {"file", genre.file()},
                 {"pdfFileName", genre.pdfFileName() ? Value(*genre.pdfFileName()) : Value()},
                 {"inspiration", genre.inspiration()},
                 {"bpm", genre.bpm()},
                 {"timeSignature", TrackSummary::timeSignatureJson(genre.timeSignature())},
                 {"beatCount", genre.beatCount()},
                 {"type", genre.type()},
                 {"stemsMissing", stemsMissing(genre)},
                 {"isCadenza", genre.isCadenza()},
                 {"channelDescriptors", genre.channelDescriptors()},
                 {"cymbalIds", genre.cymbalIds()},
                 {"trackSamples", samplesAsJson(genre.trackSamples())},
                 {"subGenres", subGenres},
                 {"styles", styles}};
}

// An unknown code has no display name (empty), so it is shown as the raw code in words rather than
// as nothing.
std::string shownTimeSignature(std::int64_t code) {
    std::string shown = timesignature::displayName(code);
    return shown.empty() ? "time signature code " + std::to_string(code) : shown;
}

// Joins the samples with ", ", for example "\"A\" (a), \"B\" (b, missing)", where the second
// sample has no full path.
std::string demoList(const std::vector<VXTrackSample>& samples) {
    std::string text;
    for (const auto& sample : samples) {
        if (!text.empty()) text += ", ";
        text += "\"" + sample.title() + "\" (" + sample.fileName() +
                (sample.fullPath() ? ")" : ", missing)");
    }
    return text;
}

// Writes one header line, then the genre's details two spaces deeper, then recurses into the
// sub-genres with that deeper indent. Names and paths pass through printable before reaching the
// terminal.
void printGenre(std::ostream& out, const VXGenre& genre, const std::string& indent) {
    out << indent << printable(genre.name()) << " ("
        << (genre.type() == 0 ? "built-in" : "installed") << ", " << genre.bpm() << " BPM, "
        << shownTimeSignature(genre.timeSignature()) << ", " << genre.beatCount()
        << " beats per block" << (genre.isCadenza() ? ", cadenza" : "") << ")\n";
    const std::string inner = indent + "  ";
    out << inner << "stems: " << printable(genre.baseFolder().string())
        << (stemsMissing(genre) ? " (missing: this genre cannot play)" : "") << "\n";
    out << inner << "channels:";
    // Channels are numbered from 1, for example " 1 kick, 2 snare", matching how a user counts
    // them.
    for (std::size_t i = 0; i < genre.channelDescriptors().size(); ++i) {
        out << (i == 0 ? " " : ", ") << i + 1 << " " << genre.channelDescriptors()[i];
    }
    out << "\n";
    // The cymbals line is written only when the genre has cymbal ids; the channels line is written
    // even when the genre has no channels.
    if (!genre.cymbalIds().empty()) {
        out << inner << "cymbals:";
        for (std::size_t i = 0; i < genre.cymbalIds().size(); ++i) {
            out << (i == 0 ? " " : ", ") << genre.cymbalIds()[i];
        }
        out << "\n";
    }
    // Only the stored name is kept, so ".pdf" is appended for display.
    if (genre.pdfFileName()) out << inner << "notes: " << *genre.pdfFileName() << ".pdf\n";
    if (!genre.trackSamples().empty()) {
        out << inner << "demos: " << demoList(genre.trackSamples()) << "\n";
    }
    for (const auto& style : genre.styles()) {
        out << inner << "style " << style->number() << " (" << style->bpm() << " BPM, "
            << shownTimeSignature(style->timeSignature()) << ", " << style->beatCount()
            << " beats per block)";
        if (!style->trackSamples().empty()) out << ", demos: " << demoList(style->trackSamples());
        out << "\n";
    }
    for (const auto& subGenre : genre.subGenres()) printGenre(out, *subGenre, inner);
}

// Every argument is checked before the catalogue is loaded, so a bad option fails without reading
// any files.
CommandResult run(const CommandContext& context, const std::vector<std::string>& args) {
    bool json = false;
    for (const auto& arg : args) {
        if (arg == "--json") {
            json = true;
        } else {
            return complain(context, "catalogue", "unknown option \"" + arg + "\"",
                            CommandResult::kBadUsage);
        }
    }
    std::ostringstream unheard;  // --quiet: errors only, not the catalogue's warnings
    std::optional<GenreCatalogue> catalogue = GenreCatalogue::load(
        context.roots, context.verbosity == Verbosity::kQuiet ? unheard : context.err);
    // A failed load is reported with the descriptor path the roots lead to, so the user sees which
    // file was not read.
    if (!catalogue) {
        return complain(context, "catalogue",
                        "cannot read the genre descriptor " +
                            ContentLayout(context.roots).genreDescriptorPath().string(),
                        CommandResult::kBadInput);
    }
    if (json) {
        Value genres = Value::array();
        for (const auto& genre : catalogue->genres()) genres.push_back(genreAsJson(*genre));
        // Content text that is not valid UTF-8 is replaced rather than failing the listing.
        context.out << genres.dump(2, ' ', false, Value::error_handler_t::replace) << "\n";
        return CommandResult::kSuccess;
    }
    // An empty catalogue still succeeds, with a line saying so; in JSON it is an empty array.
    if (catalogue->genres().empty()) context.out << "No genres.\n";
    for (const auto& genre : catalogue->genres()) printGenre(context.out, *genre, "");
    return CommandResult::kSuccess;
}

}  // namespace

// The synopsis and summary shown in the usage text; run does the work.
Command catalogueCommand() {
    return Command{"catalogue", "catalogue [--json]",
                   "list the genres, sub-genres and styles (--json: as one JSON array)", &run};
}

}  // namespace korvane::cli
