/*
 * Renders a set list to one WAV or M4A file, and with --split also to one WAV per song. After
 * parsing, songs whose content files fail the check are dropped like unreadable ones. The rest
 * become render jobs with their beat counts and segue flags, and SetRender writes the whole set to
 * a part file. Split files are cut from that part, an M4A is encoded from it when asked, and only
 * after writing and flushing are files moved into place. Part files are removed on failure and at
 * the end. The result is kFailure when any song was left out, even though the output is written.
 */
#include "cli/SetRenderCommand.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "cli/CommandErrors.h"
#include "cli/Interruption.h"
#include "cli/LoadedSet.h"
#include "cli/PartFiles.h"
#include "cli/SetRender.h"
#include "cli/SetTiming.h"
#include "cli/TerminalText.h"
#include "engine/KVAudioEngine.h"
#include "engine/TrackContentCheck.h"
#include "model/ClickChannel.h"
#include "model/VXGenre.h"
#include "model/VXStyle.h"
#include "model/VXTrack.h"
#include "platform/TextUtils.h"
#include "platform/audio/M4aFileWriter.h"

namespace korvane::cli {
namespace {

namespace fs = std::filesystem;

// clickOnly renders just the click. An unset metronome follows each song's saved mute; cymbal is
// on unless turned off; seed becomes each job's cymbal seed.
struct Options {
    std::optional<std::string> set;
    fs::path output;
    fs::path split;
    bool clickOnly = false;
    std::optional<bool> metronome;
    bool cymbal = true;
    std::optional<std::uint32_t> seed;
    bool force = false;
};

CommandResult usage(const CommandContext& context, const std::string& message) {
    return complain(context, "render", message, CommandResult::kBadUsage);
}

CommandResult failure(const CommandContext& context, const std::string& message) {
    return complain(context, "render", message, CommandResult::kFailure);
}

// Lower-cased so ".WAV" or ".M4a" pass the extension checks.
std::string lowerExtension(const fs::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// Options taking a value consume the next argument. The output must end in .wav or .m4a, and
// --click-only allows only .wav. --stems is refused with a pointer to per-song rendering.
std::optional<std::string> parse(const std::vector<std::string>& args, Options& options) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const std::string value = i + 1 < args.size() ? args[i + 1] : "";
        if (arg == "-o" || arg == "--output") {
            if (i + 1 >= args.size()) return arg + " needs a file";
            options.output = args[++i];
        } else if (arg == "--split") {
            if (i + 1 >= args.size()) return "--split needs a folder";
            options.split = args[++i];
        } else if (arg == "--click-only") {
            options.clickOnly = true;
        } else if (arg == "--metronome") {
            if (value != "on" && value != "off") return "--metronome is on or off";
            options.metronome = args[++i] == "on";
        } else if (arg == "--cymbal") {
            if (value != "on" && value != "off") return "--cymbal is on or off";
            options.cymbal = args[++i] == "on";
        } else if (arg == "--seed") {
            std::uint32_t seed = 0;
            // from_chars must take the whole value, so "12x", an empty value, "-1" or anything
            // above 4294967295 is refused.
            const auto [end, error] =
                std::from_chars(value.data(), value.data() + value.size(), seed);
            if (value.empty() || error != std::errc() || end != value.data() + value.size())
                return "--seed needs a whole number from 0 to 4294967295";
            options.seed = seed;
            ++i;
        } else if (arg == "--stems") {
            return "--stems renders one track; a set's songs have channels of their own "
                   "(render each song with --stems)";
        } else if (arg == "--force") {
            options.force = true;
        } else if (auto complaint = takeDocumentArgument(arg, options.set)) {
            return complaint;
        }
    }
    if (!options.set) return std::string("no set given");
    if (options.output.empty()) return std::string("no output given (-o OUT.wav or OUT.m4a)");
    const std::string extension = lowerExtension(options.output);
    if (extension != ".wav" && extension != ".m4a")
        return std::string("the output must end in .wav or .m4a");
    if (options.clickOnly && extension != ".wav")
        return std::string("--click-only writes a .wav file");
    return std::nullopt;
}

// The song's rendering as the set plays it: its tempo and count-in, the click as the document
// saved it unless told otherwise.
RenderSession::Job jobFor(const LoadedSetSong& song, const Options& options, const fs::path& temp) {
    // The saved click is on only when the genre's click channel lies within the track's mixer
    // channels and is not muted.
    const Session& session = *song.loaded->session;
    const VXGenre& genre = session.style()->genre();
    const int metronomeIndex = clickChannelOf(genre);
    const auto channels = session.track()->mixerState().mixerChannelStates();
    const bool savedMetronomeOn = metronomeIndex >= 0 &&
                                  static_cast<std::size_t>(metronomeIndex) < channels.size() &&
                                  !channels[static_cast<std::size_t>(metronomeIndex)].mute();
    RenderSession::Job job;
    job.track = session.track();
    job.style = session.style();
    job.speedFactor = session.speedFactor();
    job.countIn = session.countIn();
    job.metronomeMute = !options.metronome.value_or(savedMetronomeOn);
    job.cymbalMute = !options.cymbal;
    job.cymbalSeed = options.seed;
    job.tempFolder = temp;
    // Click-only makes only the click and the support player audible, and forces the click on and
    // the cymbal off whatever the options say.
    if (options.clickOnly) {
        job.audiblePlayers = {metronomeIndex, KVAudioEngine::kSupportPlayer};
        job.metronomeMute = false;
        job.cymbalMute = true;
    }
    return job;
}

}  // namespace

CommandResult renderSet(const CommandContext& context, const std::vector<std::string>& args) {
    Options options;
    if (auto refusal = parse(args, options)) return usage(context, *refusal);
    std::error_code error;
    // Checked before any rendering, so an existing output fails early; if the check itself errs,
    // the file counts as absent.
    if (fs::exists(options.output, error) && !options.force) {
        return complain(context, "render",
                        options.output.string() + " already exists (--force replaces it)",
                        CommandResult::kBadInput);
    }
    std::optional<LoadedSet> loaded = LoadedSet::load(context, "render", *options.set);
    if (!loaded) return CommandResult::kBadInput;
    // A song whose files cannot all be read is left out like one that cannot be read at all.
    for (LoadedSetSong& song : loaded->songs) {
        if (!song.isReadable()) continue;
        const Session& session = *song.loaded->session;
        const auto faults = trackContentFaults(loaded->catalogue->layout(), *session.style(),
                                               *session.track(), /*decodeStems=*/false);
        if (faults.empty()) continue;
        song.problem = "cannot read " + faults.front().path.string() + ": " + faults.front().cause;
        song.loaded.reset();
    }
    const std::vector<std::string> unreadable = loaded->unreadable();
    // complain only prints here and its result is dropped: rendering goes on, and these songs turn
    // the final result into kFailure.
    for (const std::string& line : unreadable)
        complain(context, "render", line + "; left out", CommandResult::kFailure);

    context.roots.createWritableFolders();
    std::vector<SetRender::Song> songs;
    std::vector<const LoadedSetSong*> rendered;
    for (const LoadedSetSong& song : loaded->songs) {
        if (!song.isReadable()) continue;
        // The beat count starts at the first beat heard, so it is the count-in beats plus the
        // track beats.
        const SetTiming timing = SetTiming::of(song);
        // A song left out breaks a segue into it: the one before then stops.
        const bool nextReadable =
            song.index + 1 < loaded->songs.size() && loaded->songs[song.index + 1].isReadable();
        songs.push_back({jobFor(song, options, context.roots.temp),
                         timing.countInBeats + timing.trackBeats,
                         song.song.end == SetListSong::End::kSegue && nextReadable});
        rendered.push_back(&song);
    }
    if (songs.empty()) return failure(context, *options.set + ": no song of the set can be read");

    // The set is written to part paths beside the output: wav is the render target and encoded the
    // M4A.
    const fs::path wav = partfiles::pathFor(options.output, ".wav");
    const fs::path encoded = partfiles::pathFor(options.output, ".m4a");
    // Errors are ignored. This also runs at the end, removing the WAV part when the output was
    // encoded.
    const auto removeParts = [&] {
        fs::remove(wav, error);
        fs::remove(encoded, error);
    };
    std::vector<SetRender::Placed> placed;
    std::string why;
    const SetRender::Result done = SetRender::render(loaded->catalogue->layout(), songs, wav,
                                                     placed, {}, &why, &Interruption::flag());
    // Checking Interruption as well catches an interruption that came after render returned kDone.
    if (done == SetRender::Result::kCancelled || Interruption::happened()) {
        removeParts();
        return CommandResult::kInterrupted;
    }
    if (done != SetRender::Result::kDone) {
        removeParts();
        return failure(context, *options.set + ": " + why);
    }
    // One file per song: its part of the set, up to where the next one starts (a song that
    // stops, up to its own end).
    std::vector<std::pair<fs::path, fs::path>> splitFiles;  // part, destination
    if (!options.split.empty()) {
        fs::create_directories(options.split, error);
        for (std::size_t i = 0; i < placed.size(); ++i) {
            SetRender::Placed range = placed[i];
            // A segueing song's file runs up to where the next begins, so its ring-out goes into
            // the next file. Example: start 0, 500000 frames, next starts at 480000, so the file
            // holds 480000 frames.
            if (songs[i].segueToNext && i + 1 < placed.size())
                range.frames = placed[i + 1].start - range.start;
            char number[8];
            // The number is the song's position in the set, zero-padded to two digits, such as
            // "03-".
            std::snprintf(number, sizeof number, "%02zu-", rendered[i]->index + 1);
            const fs::path destination =
                options.split / (number + sanitizeFileNameString(rendered[i]->title) + ".wav");
            const fs::path part = partfiles::pathFor(destination, ".wav");
            splitFiles.emplace_back(part, destination);
            if (!SetRender::copyRange(wav, part, range, &why)) {
                // On failure every split part so far is removed, the failed one included.
                for (const auto& file : splitFiles) fs::remove(file.first, error);
                removeParts();
                return failure(context, "writing " + destination.string() + ": " + why);
            }
        }
    }
    fs::path finished = wav;
    // The M4A is encoded from the finished set WAV, and its part becomes the file to move into
    // place.
    if (lowerExtension(options.output) == ".m4a") {
        if (!M4aFileWriter::convertWav(wav, encoded, &why, &Interruption::flag())) {
            removeParts();
            if (Interruption::happened()) return CommandResult::kInterrupted;
            return failure(context, "writing " + options.output.string() + ": " + why);
        }
        finished = encoded;
    }
    // The flush comes before any move, so a flush failure leaves every destination untouched.
    if (auto flushFailed = partfiles::flushToDisk(finished)) {
        removeParts();
        return failure(context, "writing " + options.output.string() + ": " + *flushFailed);
    }
    // Split files are moved before the set file. A failed move stops here, and files already moved
    // stay where they are.
    for (const auto& [part, destination] : splitFiles) {
        if (!partfiles::moveIntoPlace(part, destination, options.force, error)) {
            removeParts();
            return failure(context,
                           "cannot write " + destination.string() + ": " + error.message());
        }
        if (context.verbosity != Verbosity::kQuiet)
            context.out << printable(destination.string()) << "\n";
    }
    if (!partfiles::moveIntoPlace(finished, options.output, options.force, error)) {
        removeParts();
        return failure(context, "cannot write " + options.output.string() + ": " + error.message());
    }
    // Only the WAV part of an M4A output is still there to remove; moved files are already gone
    // from the part paths.
    removeParts();
    if (context.verbosity != Verbosity::kQuiet)
        context.out << printable(options.output.string()) << "\n";
    // The output exists either way, but left-out songs make the result kFailure.
    return unreadable.empty() ? CommandResult::kSuccess : CommandResult::kFailure;
}

}  // namespace korvane::cli
