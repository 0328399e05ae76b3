/*
 * The `check` command loads one track document through LoadedDocument and opens every content file
 * its blocks need. It then reports what the document holds, what reading it repaired, and which
 * files cannot be read. A Reporter is built once the path is known, so every refusal still yields
 * one JSON object in JSON mode. The derived values (bars, loop notes, genre-mismatch note, time
 * signature text, speed, summary) are computed once and shared by the JSON and text branches. The
 * result is success when every file can be read and failure otherwise, after printing the full
 * report either way.
 */
#include "cli/CheckCommand.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>

#include "cli/CommandErrors.h"
#include "cli/LoadedDocument.h"
#include "cli/Tempo.h"
#include "cli/TerminalText.h"
#include "cli/TrackSummary.h"
#include "engine/TrackContentCheck.h"
#include "model/TimeSignature.h"
#include "model/TrackDocument.h"

namespace korvane::cli {
namespace {

// The loop the player takes: the document's markers, or its default over the whole track.
struct Loop {
    // True only when the document carried loop markers. Otherwise the bars are the session's
    // default loop, and the text output says so.
    bool fromDocument = false;
    std::int64_t startBar = 0;
    std::int64_t endBar = 0;
};

// Pairs whether markers were present with the loop the session holds, which covers both the
// document's markers and the default.
Loop loopOf(const LoadedSession& document) {
    const Session::Loop& loop = document.session->loop();
    return {document.loopMarkers.has_value(), loop.startBar, loop.endBar};
}

std::string shownNumber(double value) {
    return Value(value).dump();  // the shortest form that reads back the same
}

// Each unreadable file becomes its path as text plus the cause; no faults give an empty array.
Value faultsAsJson(const std::vector<EngineAssets::ContentFault>& faults) {
    Value list = Value::array();
    for (const auto& fault : faults)
        list.push_back(Value{{"path", fault.path.string()}, {"cause", fault.cause}});
    return list;
}

// An absent name or author becomes JSON null, so the key is always present.
Value optionalText(const std::optional<std::string>& text) { return text ? Value(*text) : Value(); }

// With --json the answer is always one JSON object on standard output: a document that cannot
// be checked gives {"path", "valid": false, "error"} there, besides the line on standard error.
struct Reporter {
    // Refusals go through the same context as the report, and its two streams keep the JSON object
    // and the error line apart.
    const CommandContext& context;
    bool json = false;
    // Echoed as "path" in a refusal, so a script can tell which document failed.
    std::string path;

    // In JSON mode the failure object goes to standard output first; the line on standard error is
    // written either way, and the result is always bad input.
    CommandResult refuse(const std::string& message) const {
        if (json) {
            const Value report{{"path", path}, {"valid", false}, {"error", message}};
            context.out << report.dump(2, ' ', false, Value::error_handler_t::replace) << "\n";
        }
        return complain(context, "check", message, CommandResult::kBadInput);
    }
};
// Text left-aligned in `width` columns (multi-byte characters count once).
std::string padded(const std::string& text, std::size_t width) {
    std::size_t shown = 0;
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "Café" counts 4, not
    // 5.
    for (unsigned char c : text) shown += (c & 0xC0) != 0x80 ? 1 : 0;
    // For example, "Verse" padded to 12 gets 7 spaces. A 13-character name gets a single space, so
    // it never touches the next column.
    return shown >= width ? text + " " : text + std::string(width - shown, ' ');
}

Value sectionsJson(const TrackSummary& summary) {
    Value list = Value::array();
    for (const auto& section : summary.sections) {
        list.push_back(Value{{"name", section.name},
                             {"firstBar", section.firstBar},
                             {"lastBar", section.lastBar},
                             {"startSeconds", section.startSeconds}});
    }
    return list;
}

Value blocksJson(const TrackSummary& summary) {
    Value list = Value::array();
    for (const auto& block : summary.blocks) {
        list.push_back(Value{{"word", block.word},
                             {"bar", block.bar},
                             {"beats", block.beats},
                             {"startSeconds", block.startSeconds}});
    }
    return list;
}

CommandResult run(const CommandContext& context, const std::vector<std::string>& args) {
    bool json = false;
    bool blocks = false;
    std::optional<std::string> path;
    for (const auto& arg : args) {
        if (arg == "--json") {
            json = true;
        } else if (arg == "--blocks") {
            blocks = true;
        } else if (auto complaint = takeDocumentArgument(arg, path)) {
            return complain(context, "check", *complaint, CommandResult::kBadUsage);
        }
    }
    // Checked after every argument, so "--json" alone still complains that no document was given.
    if (!path) return complain(context, "check", "no document given", CommandResult::kBadUsage);
    const Reporter reporter{context, json, *path};

    // The refusal callback lets errors found while loading produce the JSON failure object. A
    // nullopt means load has already reported the error, so only the status is returned.
    std::optional<LoadedDocument> loaded =
        LoadedDocument::load(context, "check", *path,
                             [&](const std::string& message) { return reporter.refuse(message); });
    if (!loaded) return CommandResult::kBadInput;
    const LoadedSession& document = loaded->loaded;
    const VXStyle* style = loaded->style();
    // Every file the blocks need, opened now rather than found missing while playing.
    const std::vector<EngineAssets::ContentFault> faults =
        trackContentFaults(loaded->catalogue->layout(), *style, *loaded->track());
    // Unreadable files make the status failure (1), but the report below is still written in full.
    const CommandResult result = faults.empty() ? CommandResult::kSuccess : CommandResult::kFailure;

    const VXTrack& track = *loaded->track();
    const std::uint64_t beats = track.beatsInTrack();
    const std::uint32_t beatsPerBar = timesignature::beatsPerBar(style->timeSignature());
    // Integer division drops a partial bar, which the text output shows separately. For example,
    // 70 beats at 4 per bar gives 17 bars, plus 2 beats. A zero beats-per-bar yields 0 bars rather
    // than a division by zero.
    const std::uint64_t bars = beatsPerBar == 0 ? 0 : beats / beatsPerBar;
    const Loop loop = loopOf(document);
    const std::string& styleGenre = style->genre().name();
    std::vector<std::string> notes = document.notes;
    // Loop notes are added only for markers the document holds; the default loop cannot be out of
    // range.
    if (loop.fromDocument) {
        for (std::string& note :
             TrackSummary::loopNotes(loop.startBar, loop.endBar, beats, beatsPerBar))
            notes.push_back(std::move(note));
    }
    // Flags a saved genre name that differs from the style's genre. The style's genre is what the
    // report shows.
    if (document.genreName && *document.genreName != styleGenre) {
        notes.push_back("Genre \"" + *document.genreName + "\" is not the genre of style " +
                        std::to_string(style->number()) + " (\"" + styleGenre +
                        "\"): the style decides");
    }
    const bool validSpeed = document.speedWasValid;
    std::string timeSignature = timesignature::displayName(style->timeSignature());
    if (timeSignature.empty())
        timeSignature = "time signature code " + std::to_string(style->timeSignature());
    // A document without a valid speed is summarised at the style's own tempo (factor 1.0).
    const double speed = validSpeed ? loaded->speedFactor() : 1.0;
    const TrackSummary summary = TrackSummary::of(track, *style, speed);
    const std::string beatNote = Tempo::beatNote(style->timeSignature());
    const std::string loopShown = TrackSummary::loopText(loop.startBar, loop.endBar);

    // The JSON gives both the written speed and the factor played, so a reader can see any
    // difference. "blocks" is a count, while "blockList" holds the blocks themselves.
    if (json) {
        Value report{{"path", *path},
                     {"valid", true},
                     {"name", optionalText(track.trackName())},
                     {"author", optionalText(track.trackAuthor())},
                     {"genre", optionalText(document.genreName)},
                     {"styleGenre", styleGenre},
                     {"style",
                      {{"number", style->number()},
                       {"bpm", style->bpm()},
                       {"timeSignature", TrackSummary::timeSignatureJson(style->timeSignature())},
                       {"beatNote", beatNote},
                       {"beatsPerBlock", style->beatCount()}}},
                     {"bpm", Tempo::bpmAt(style->bpm(), speed)},
                     {"durationSeconds", summary.durationSeconds},
                     {"words", summary.words},
                     {"sections", sectionsJson(summary)},
                     {"blockList", blocksJson(summary)},
                     {"blocks", track.trackItems().size()},
                     {"comments", track.comments().size()},
                     {"beats", beats},
                     {"beatsPerBar", beatsPerBar},
                     {"bars", bars},
                     {"loopMarkers",
                      {{"fromDocument", loop.fromDocument},
                       {"startBar", loop.startBar},
                       {"endBar", loop.endBar}}},
                     {"loop", loopShown},
                     {"speed", document.writtenSpeed},
                     {"speedValid", validSpeed},
                     {"speedPlayed", loaded->speedFactor()},
                     {"notes", notes},
                     {"playable", faults.empty()},
                     {"contentFaults", faultsAsJson(faults)}};
        // Text that is not valid UTF-8 is replaced instead of failing the dump.
        context.out << report.dump(2, ' ', false, Value::error_handler_t::replace) << "\n";
        // The status still reflects content faults in JSON mode.
        return result;
    }

    std::ostream& out = context.out;
    out << printable(*path) << ": valid track document\n";
    out << "  name:         " << printable(track.trackName().value_or("(none)")) << "\n";
    out << "  author:       " << printable(track.trackAuthor().value_or("(none)")) << "\n";
    out << "  genre:        " << printable(styleGenre) << "\n";
    out << "  style:        " << style->number() << " (" << style->bpm() << " BPM, "
        << timeSignature;
    // Where a beat is not a quarter note, say which note the tempo counts.
    if (beatNote != "quarter note") out << "; the BPM counts " << beatNote << "s";
    out << ")\n";
    out << "  blocks:       " << track.trackItems().size() << "\n";
    out << "  beats:        " << beats << "\n";
    out << "  bars:         " << bars;
    // Shows the beats left after the whole bars, for example ", plus 2 beats" for 70 beats at 4
    // per bar.
    if (beatsPerBar != 0 && beats % beatsPerBar != 0)
        out << ", plus " << beats % beatsPerBar << " beats";
    out << " (" << beatsPerBar << " beats per bar)\n";
    out << "  loop markers: " << loopShown
        << (loop.fromDocument ? "" : " (not in the document: the player's default)") << "\n";
    out << "  speed:        " << shownNumber(document.writtenSpeed)
        << (validSpeed ? "" : " (no valid speed)");
    // "played at" appears only when the factor used differs from the written speed after
    // single-precision rounding, that is, when reading changed it.
    if (validSpeed &&
        loaded->speedFactor() != TrackDocument::singlePrecision(document.writtenSpeed))
        out << ", played at " << shownNumber(loaded->speedFactor());
    out << "\n";
    out << "  tempo:        " << Tempo::bpmAt(style->bpm(), speed) << " BPM\n";
    out << "  duration:     " << Tempo::clock(summary.durationSeconds) << "\n";
    out << "  sections:\n";
    for (const auto& section : summary.sections) {
        out << "    " << padded(printable(section.name), 12) << " bars " << section.firstBar << "-"
            << section.lastBar << ", from " << Tempo::clock(section.startSeconds) << "\n";
    }
    out << "  arrangement:  " << printable(summary.words) << "\n";
    // With --blocks, blocks are numbered from 1, each with its word, start bar and start time.
    if (blocks) {
        out << "  blocks by bar:\n";
        for (std::size_t i = 0; i < summary.blocks.size(); ++i) {
            const auto& block = summary.blocks[i];
            out << "    " << padded(std::to_string(i + 1), 4) << padded(printable(block.word), 12)
                << " bar " << padded(std::to_string(block.bar), 5)
                << Tempo::clock(block.startSeconds) << "\n";
        }
    }
    // Notes include those made while reading the document, plus the loop and genre notes added
    // above.
    if (notes.empty()) {
        out << "Nothing to repair.\n";
    } else {
        out << "Reading it repairs or ignores:\n";
        for (const std::string& note : notes) out << "  - " << printable(note) << "\n";
    }
    // The file check comes last, so the count of unreadable files ends the output.
    if (faults.empty()) {
        out << "Every file its blocks need can be read.\n";
    } else {
        out << "It cannot be played: " << faults.size() << (faults.size() == 1 ? " file" : " files")
            << " it needs cannot be read:\n";
        for (const auto& fault : faults)
            out << "  - " << printable(fault.path.string()) << ": " << fault.cause << "\n";
    }
    return result;
}

}  // namespace

// The synopsis and summary shown in the usage text.
Command checkCommand() {
    return Command{"check", "check DOC.kvd [--blocks] [--json]",
                   "validate a track document and the files it needs, and show what it holds "
                   "and what reading it repairs (--json: always one JSON object)",
                   &run};
}

}  // namespace korvane::cli
