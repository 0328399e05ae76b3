/*
 * Implements `check SET.kvset`: it takes one set argument, loads the set, and drops any song whose
 * track files show content faults. It then prints one row per song with its number, title, tempo,
 * count-in, end and length, and a total length. Notes gathered while reading the set and its songs
 * are listed after the table. Songs that cannot be read are reported through `complain`, and the
 * command returns failure; otherwise it returns success.
 */
#include "cli/SetCheckCommand.h"

#include <optional>
#include <string>

#include "cli/CommandErrors.h"
#include "cli/LoadedSet.h"
#include "cli/SetTiming.h"
#include "cli/Tempo.h"
#include "cli/TerminalText.h"
#include "engine/TrackContentCheck.h"

namespace korvane::cli {
namespace {

// Text left-aligned in `width` columns (multi-byte characters count once).
std::string padded(const std::string& text, std::size_t width) {
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "Café" (5 bytes)
    // shows as 4 columns and padding it to width 6 adds 2 spaces.
    std::size_t shown = 0;
    for (unsigned char c : text) shown += (c & 0xC0) != 0x80 ? 1 : 0;
    // Text already as wide as the column still gets one trailing space, so it never runs into the
    // next column.
    return shown >= width ? text + " " : text + std::string(width - shown, ' ');
}

}  // namespace

CommandResult checkSet(const CommandContext& context, const std::vector<std::string>& args) {
    std::optional<std::string> path;
    for (const std::string& arg : args) {
        if (auto complaint = takeDocumentArgument(arg, path))
            return complain(context, "check", *complaint, CommandResult::kBadUsage);
    }
    if (!path) return complain(context, "check", "no set given", CommandResult::kBadUsage);
    std::optional<LoadedSet> loaded = LoadedSet::load(context, "check", *path);
    if (!loaded) return CommandResult::kBadInput;

    // A song whose files cannot all be read cannot be played either.
    for (LoadedSetSong& song : loaded->songs) {
        // Songs that failed to load already carry their own problem.
        if (!song.isReadable()) continue;
        const Session& session = *song.loaded->session;
        // Stems are not decoded here (`decodeStems` is false).
        const auto faults = trackContentFaults(loaded->catalogue->layout(), *session.style(),
                                               *session.track(), /*decodeStems=*/false);
        if (faults.empty()) continue;
        // Only the first fault is named in the song's problem, even when there are several.
        song.problem = "cannot read " + faults.front().path.string() + ": " + faults.front().cause;
        song.loaded.reset();
    }

    std::ostream& out = context.out;
    out << printable(*path) << ": set list \"" << printable(loaded->set.name) << "\", "
        << loaded->songs.size() << (loaded->songs.size() == 1 ? " song" : " songs") << "\n";
    double total = 0.0;
    std::optional<std::size_t> lastPlayed;
    for (const LoadedSetSong& song : loaded->songs) {
        out << "  " << padded(std::to_string(song.index + 1), 4)
            << padded(printable(song.title), 24);
        if (!song.isReadable()) {
            out << "cannot be read\n";
            continue;
        }
        const SetTiming timing = SetTiming::of(song);
        // The gap follows the last song that was actually timed, so an unreadable song in between
        // neither adds a gap nor cancels one. With songs 1 (stop), 2 (unreadable) and 3, the gap
        // is still added before song 3.
        if (lastPlayed && loaded->songs[*lastPlayed].song.end == SetListSong::End::kStop)
            total += SetTiming::kStopGapSeconds;
        total += timing.seconds();
        lastPlayed = song.index;
        out << padded(std::to_string(song.bpm) + " BPM", 9)
            << padded("count-in " + std::to_string(song.song.countInBars), 11)
            << padded(SetList::endName(song.song.end), 6) << Tempo::clock(timing.seconds());
        if (song.song.program) out << "  program " << *song.song.program;
        out << "\n";
    }
    out << "  total: " << Tempo::clock(total) << " (2 s between a song that stops and the next)\n";
    // Set-level notes come first, then each song's notes, prefixed with the song's 1-based number.
    std::vector<std::string> notes = loaded->notes;
    for (const LoadedSetSong& song : loaded->songs) {
        for (const std::string& note : song.notes)
            notes.push_back("song " + std::to_string(song.index + 1) + ": " + note);
    }
    if (!notes.empty()) {
        out << "Reading it repairs or ignores:\n";
        for (const std::string& note : notes) out << "  - " << printable(note) << "\n";
    }
    const std::vector<std::string> unreadable = loaded->unreadable();
    if (unreadable.empty()) {
        out << "Every song can be read.\n";
        return CommandResult::kSuccess;
    }
    // Every unreadable line is reported, but the exit status is decided once, after the loop.
    for (const std::string& line : unreadable)
        complain(context, "check", line, CommandResult::kFailure);
    return CommandResult::kFailure;
}

}  // namespace korvane::cli
