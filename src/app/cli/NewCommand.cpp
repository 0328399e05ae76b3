/*
 * Implements the `new` command: it parses its arguments, checks the style against the genre
 * catalogue, turns the typed arrangement into track items, and writes a track document atomically.
 * Usage mistakes return kBadUsage, bad content returns kBadInput and a failed write returns
 * kFailure. A signal seen at either of two checkpoints returns kInterrupted before anything is
 * written. On success it prints a one-line summary unless the verbosity is quiet.
 */
#include "cli/NewCommand.h"

#include <charconv>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <variant>

#include "cli/ArrangementWords.h"
#include "cli/CommandErrors.h"
#include "cli/Interruption.h"
#include "cli/Tempo.h"
#include "model/AtomicFile.h"
#include "model/ClickChannel.h"
#include "model/GenreCatalogue.h"
#include "model/KVMixerState.h"
#include "model/TimeSignature.h"
#include "model/TrackDocument.h"
#include "model/VXGenre.h"
#include "model/VXStyle.h"
#include "model/VXTrack.h"

namespace korvane::cli {
namespace {

namespace fs = std::filesystem;

// Accepts only text that is wholly a number. "12" gives 12, while "12x", "+12", an empty text or a
// value out of int64 range give nothing.
std::optional<std::int64_t> wholeNumber(const std::string& text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

CommandResult usage(const CommandContext& context, const std::string& message) {
    return complain(context, "new", message, CommandResult::kBadUsage);
}

CommandResult badInput(const CommandContext& context, const std::string& message) {
    return complain(context, "new", message, CommandResult::kBadInput);
}

CommandResult run(const CommandContext& context, const std::vector<std::string>& args) {
    std::optional<std::int64_t> styleNumber;
    std::optional<std::int64_t> bpm;
    std::optional<std::string> arrangement;
    std::optional<std::string> name;
    std::optional<std::string> author;
    fs::path output;
    bool force = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An option at the end with no value after it becomes a usage error instead of reading
        // past args.
        const bool hasValue = i + 1 < args.size();
        if (arg == "--style") {
            // A missing or non-numeric value leaves styleNumber empty, and the next line reports
            // that. A later --style replaces an earlier one.
            styleNumber = hasValue ? wholeNumber(args[++i]) : std::nullopt;
            if (!styleNumber) return usage(context, "--style needs a style number");
        } else if (arg == "--bpm") {
            bpm = hasValue ? wholeNumber(args[++i]) : std::nullopt;
            if (!bpm) return usage(context, "--bpm needs a whole number of beats per minute");
        } else if (arg == "-o" || arg == "--output") {
            if (!hasValue) return usage(context, arg + " needs a file");
            output = args[++i];
        } else if (arg == "--name") {
            if (!hasValue) return usage(context, "--name needs a text");
            name = args[++i];
        } else if (arg == "--author") {
            if (!hasValue) return usage(context, "--author needs a text");
            author = args[++i];
        } else if (arg == "--force") {
            force = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usage(context, "unknown option \"" + arg + "\"");
        } else if (arrangement) {
            return usage(context, "one arrangement at a time: put it in quotes");
        } else {
            arrangement = arg;
        }
    }
    if (!styleNumber) return usage(context, "no style given (--style N; see catalogue)");
    if (!arrangement) return usage(context, "no arrangement given, as in \"A*4 Afill1 Aend\"");
    if (output.empty()) return usage(context, "no output given (-o SONG.kvd)");
    // extension() is case sensitive, so SONG.KVD is refused.
    if (output.extension() != ".kvd") return usage(context, "the document must end in .kvd");

    std::ostringstream warnings;  // catalogue faults are the catalogue command's to report
    std::optional<GenreCatalogue> catalogue = GenreCatalogue::load(context.roots, warnings);
    if (!catalogue) {
        return badInput(context, "cannot read the genre descriptor " +
                                     ContentLayout(context.roots).genreDescriptorPath().string());
    }
    const VXStyle* style = catalogue->styleByNumber(*styleNumber);
    if (style == nullptr) {
        return badInput(context,
                        "style " + std::to_string(*styleNumber) + " is not in the catalogue");
    }
    double speed = 1.0;
    // Without --bpm the style's own tempo is kept, at speed 1.0.
    if (bpm) {
        std::string refusal;
        // Turns the requested BPM into a playback speed factor for this style, or refuses it and
        // fills refusal with the reason.
        const auto factor = Tempo::speedFor(*bpm, *style, &refusal);
        if (!factor) return badInput(context, refusal);
        speed = *factor;
    }
    const std::uint32_t beatsPerBlock = style->beatCount();
    const std::uint32_t beatsPerBar = timesignature::beatsPerBar(style->timeSignature());
    // First checkpoint: a signal that arrived before parsing ends the command with nothing
    // written.
    if (Interruption::happened()) return CommandResult::kInterrupted;
    auto parsed = ArrangementWords::parse(*arrangement, beatsPerBlock, beatsPerBar);
    if (const auto* refusal = std::get_if<std::string>(&parsed)) return badInput(context, *refusal);
    auto& words = std::get<ArrangementWords::Arrangement>(parsed);

    std::error_code error;
    // If exists fails with an error it counts as "not there", so the write is still tried and
    // reports any real problem.
    if (fs::exists(output, error) && !force) {
        return badInput(context, output.string() + " already exists (--force replaces it)");
    }

    // The click muted, as the player leaves it after choosing a style.
    const int click = clickChannelOf(style->genre());
    VXTrack track;
    track.setMixerState(std::make_unique<KVMixerState>(click));
    // Each item gets its own KVMixerState, because each one takes ownership through a unique_ptr.
    for (auto& item : words.items) item->setBlockMixerState(std::make_unique<KVMixerState>(click));
    track.setTrackItems(std::move(words.items));
    track.setComments(std::move(words.comments));
    track.setTrackName(name);
    track.setTrackAuthor(author);
    const std::uint64_t beats = track.beatsInTrack();
    // Only whole bars count. For example, 10 beats in 4/4 give 2 bars.
    const std::uint64_t bars = beats / beatsPerBar;
    TrackDocument::Settings settings;
    settings.genreName = style->genre().name();
    settings.styleNumber = style->number();
    // The loop markers the player gives a track it opens.
    settings.loopStartBar = 0;
    // A track shorter than one bar would give 0 bars and a loop from 0 to 0, so its loop end is
    // set to bar 2 instead. For example, 3 beats in 4/4 give 2.
    settings.loopEndBar = beats < beatsPerBar ? 2 : static_cast<std::int64_t>(bars);
    settings.playbackSpeed = speed;
    const std::string text =
        TrackDocument::text(track, settings, TrackDocument::SpeedPrecision::kDouble);
    // A signal before the write leaves nothing; the write itself is all or nothing.
    if (Interruption::happened()) return CommandResult::kInterrupted;
    std::string why;
    if (!atomicfile::write(output, text, &why)) {
        return complain(context, "new", "cannot write " + output.string() + ": " + why,
                        CommandResult::kFailure);
    }
    if (context.verbosity != Verbosity::kQuiet) {
        const double seconds =
            static_cast<double>(beats) * 60.0 / std::max<double>(style->bpm() * speed, 1.0);
        context.out << output.string() << ": " << track.trackItems().size() << " blocks, " << bars
                    << " bars, " << Tempo::clock(seconds) << " at "
                    << Tempo::bpmAt(style->bpm(), speed) << " BPM\n";
    }
    return CommandResult::kSuccess;
}

}  // namespace

// Pairs the command name with its synopsis and one-line summary, and makes run its handler.
Command newCommand() {
    return Command{"new", "new --style N \"ARRANGEMENT\" -o SONG.kvd [--name T] [--author A]",
                   "write a track document from an arrangement typed as words", &run};
}

}  // namespace korvane::cli
