/*
 * Renders track documents offline into WAV or m4a files. `run` reads the options and chooses one
 * of three paths: one output file, a stems rendering, or a batch into a folder; it calls
 * `renderOne` for each document. `renderOne` checks the output paths, loads the document, decodes
 * every file the track needs into one cache and fills a `RenderSession::Job`. That job goes either
 * to `AlignedRender` for stems or the click alone, or to `RenderSession` writing a hidden part
 * file that is converted to m4a when asked, flushed and renamed into place. `writeTempoMap` runs
 * last, only after the audio is written. The result codes tell bad usage, bad input, failure and
 * interruption apart, and folders made for a failed batch are removed again.
 */
#include "cli/RenderCommand.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "cli/AlignedRender.h"
#include "cli/CommandErrors.h"
#include "cli/DocumentArgument.h"
#include "cli/Interruption.h"
#include "cli/LoadedDocument.h"
#include "cli/PartFiles.h"
#include "cli/Tempo.h"
#include "cli/TerminalText.h"
#include "cli/TrackSummary.h"
#include "engine/EngineAssets.h"
#include "engine/EngineRecorder.h"
#include "engine/KVAudioEngine.h"
#include "engine/RenderSession.h"
#include "engine/TrackContentCheck.h"
#include "model/AtomicFile.h"
#include "model/ClickChannel.h"
#include "model/TempoMap.h"
#include "model/TimeSignature.h"
#include "model/VXGenre.h"
#include "model/VXStyle.h"
#include "platform/TextUtils.h"
#include "platform/UserSettings.h"
#include "platform/audio/DecodedFileCache.h"
#include "platform/audio/M4aFileWriter.h"

namespace korvane::cli {
namespace {

namespace fs = std::filesystem;

// The most passes --loops accepts.
constexpr std::int64_t kMaxLoops = 99;

// The command line as read: automation and cymbals are on and the track plays one pass unless an
// option says otherwise.
struct Options {
    std::vector<std::string> documents;
    fs::path output;
    std::optional<std::string> format;  // for files written into a folder
    std::optional<double> speed;
    std::optional<std::int64_t> bpm;
    bool automation = true;
    std::optional<int> countIn;
    std::optional<bool> metronome;
    bool cymbal = true;
    // Passes through the loop; only a count above 1 puts a loop in the job.
    int loops = 1;
    // Unset leaves the job's cymbal seed as the job has it.
    std::optional<std::uint32_t> seed;
    // Empty when --stems was not given.
    fs::path stems;
    fs::path midi;  // the tempo map for a DAW
    bool clickOnly = false;
    // Lets existing outputs, stems and --midi files be replaced; never the document itself.
    bool force = false;
};

CommandResult usage(const CommandContext& context, const std::string& message) {
    return complain(context, "render", message, CommandResult::kBadUsage);
}

CommandResult badInput(const CommandContext& context, const std::string& message) {
    return complain(context, "render", message, CommandResult::kBadInput);
}

std::optional<std::int64_t> wholeNumber(const std::string& text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Exactly "on" or "off", case included; anything else is nullopt.
std::optional<bool> onOff(const std::string& text) {
    if (text == "on") return true;
    if (text == "off") return false;
    return std::nullopt;
}

std::optional<double> number(const std::string& text) {
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Lower-cases through unsigned char, so bytes above 127 are passed to tolower as valid values;
// "Mix.WAV" gives ".wav".
std::string lowerExtension(const fs::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// A bar on a terminal, redrawn in place; nothing elsewhere.
class ProgressBar {
  public:
    // Drawn only when wanted and stderr is a terminal.
    ProgressBar(std::ostream& out, std::string label, bool wanted)
        : m_out(out), m_label(std::move(label)), m_shown(wanted && ::isatty(STDERR_FILENO) == 1) {}
    void show(float share) {
        if (!m_shown) return;
        // The share is clamped to 0–1 and rounded, and the bar is redrawn only when the percent
        // changes. A share of 0.456 gives 46 %, which fills 46 * 30 / 100 = 13 of the 30 cells.
        const int percent = static_cast<int>(std::lround(std::clamp(share, 0.0f, 1.0f) * 100.0f));
        if (percent == m_percent) return;
        m_percent = percent;
        constexpr int kWidth = 30;
        const int filled = percent * kWidth / 100;
        m_out << "\r" << m_label << " [" << std::string(static_cast<std::size_t>(filled), '#')
              << std::string(static_cast<std::size_t>(kWidth - filled), ' ') << "] " << percent
              << "%" << std::flush;
    }
    // A newline only when something was drawn, so quiet or non-terminal runs print nothing.
    void end() {
        if (m_shown && m_percent >= 0) m_out << "\n";
    }

  private:
    std::ostream& m_out;
    std::string m_label;
    bool m_shown;
    // -1 means nothing has been drawn yet; it also makes the first show always draw.
    int m_percent = -1;
};

// The label of a document's progress line: its file name, shortened to fit 80 columns.
std::string progressLabel(const std::string& document) {
    std::string name = fs::path(document).filename().string();
    // A 40-byte name becomes its first 33 bytes plus "...", 36 in all.
    constexpr std::size_t kMost = 36;
    if (name.size() > kMost) name = name.substr(0, kMost - 3) + "...";
    return name;
}

// The players of one channel each, and the support player (crash cymbals and count-in) last,
// named as the stems' files are.
std::vector<AlignedRender::Part> stemParts(const VXGenre& genre, const fs::path& folder) {
    // Channel i goes to "i+1-NAME.wav" with the channel's name sanitized. With 5 channels the
    // files run from "1-" to "5-", and the support player goes to "6-CYMBAL.wav".
    std::vector<AlignedRender::Part> parts;
    const auto& channels = genre.channelDescriptors();
    for (std::size_t i = 0; i < channels.size(); ++i) {
        parts.push_back(
            {{static_cast<int>(i)},
             folder / (std::to_string(i + 1) + "-" + sanitizeFileNameString(channels[i]) + ".wav"),
             std::nullopt,
             std::nullopt});
    }
    parts.push_back({{KVAudioEngine::kSupportPlayer},
                     folder / (std::to_string(channels.size() + 1) + "-CYMBAL.wav"),
                     std::nullopt,
                     std::nullopt});
    return parts;
}

// The tempo map of what was just rendered, for `--midi`: written after the audio, so a failed
// rendering leaves none.
CommandResult writeTempoMap(const CommandContext& context, const Options& options,
                            const LoadedDocument& loaded, const RenderSession::Job& job,
                            DecodedFileCache& files) {
    // Without --midi there is nothing to write, and that is a success.
    if (options.midi.empty()) return CommandResult::kSuccess;
    const VXStyle& style = *loaded.style();
    // The style's silence file, from the cache the rendering used, sets the frames per beat the
    // map is timed by.
    const auto silence = files.file(loaded.catalogue->layout().silencePath(style));
    if (!silence) {
        return complain(context, "render",
                        "cannot read " + loaded.catalogue->layout().silencePath(style).string() +
                            ", which sets the beat for --midi",
                        CommandResult::kFailure);
    }
    // The map takes the job's own speed, count-in and loop passes, so its bars line up with the
    // audio just written.
    TempoMapInput input;
    input.track = job.track.get();
    input.timeSignature = style.timeSignature();
    input.framesPerBeat = EngineAssets::framesPerBeatOf(*silence, style);
    input.sampleRate = KVAudioEngine::kContentRate;
    input.speed = job.speedFactor;
    input.countInBars = job.countIn;
    input.loopPasses = job.loopPasses;
    input.loopStartBar = job.loopStartBar;
    input.loopEndBar = job.loopEndBar;
    std::string why;
    if (!atomicfile::write(options.midi, tempoMapFile(input).bytes(), &why)) {
        return complain(context, "render", "cannot write " + options.midi.string() + ": " + why,
                        CommandResult::kFailure);
    }
    // The path goes to stdout, through printable, unless quiet.
    if (context.verbosity != Verbosity::kQuiet)
        context.out << printable(options.midi.string()) << "\n";
    return CommandResult::kSuccess;
}

// Renders one document to `output`, which is empty only on the stems path.
CommandResult renderOne(const CommandContext& context, const Options& options,
                        const std::string& document, const fs::path& output) {
    const std::string extension = lowerExtension(output);
    std::error_code error;
    // Everything is written beside the output under hidden part names and renamed into place
    // once complete, so a failure or a signal never leaves a half file at the output and an
    // existing output survives until the new one is whole.
    const fs::path wav = partfiles::pathFor(output, ".wav");
    // Both part names come from the output; for "song.m4a" written by process 7 the WAV part is
    // ".song.m4a.korvane-7.part.wav".
    const fs::path encoded = partfiles::pathFor(output, ".m4a");
    // Longest first, so a name is never replaced inside a longer one.
    const auto partNames = [&] {
        // The rendering's own working and trimming files are the WAV part's name plus a suffix, so
        // each of them is removed along with the parts.
        fs::path working = wav;
        working += ".part.wav";
        fs::path trimming = wav;
        trimming += ".trimming.wav";
        return std::vector<fs::path>{working, trimming, wav, encoded};
    };
    // Removes every part name; errors such as a missing file are ignored.
    const auto removeParts = [&] {
        std::error_code ignored;
        for (const fs::path& part : partNames()) fs::remove(part, ignored);
    };
    if (!output.empty()) {
        // Never over the document itself, not even with --force: it would be lost.
        const fs::path source = resolveDocument(context.roots, document);
        // equivalent catches links to the document; the lexical comparison catches an output that
        // does not exist yet, where equivalent reports an error instead.
        if (fs::equivalent(source, output, error) ||
            fs::absolute(source, error).lexically_normal() ==
                fs::absolute(output, error).lexically_normal()) {
            return badInput(context, "the output " + output.string() +
                                         " is the document itself; choose another file");
        }
        // An existing output is refused unless --force; a folder is refused even with it.
        if (fs::exists(output, error) && !options.force) {
            return badInput(context, output.string() + " already exists (--force replaces it)");
        }
        if (fs::is_directory(output, error)) {
            return badInput(context, output.string() + " is a folder");
        }
        // Part files left by processes no longer running are removed before this run adds its own
        // beside the output.
        partfiles::removeStale(output.parent_path());
        if (!options.midi.empty()) {
            // --midi must be neither the output, compared by normalized path, nor the document,
            // compared as the same file.
            if (fs::absolute(options.midi, error).lexically_normal() ==
                    fs::absolute(output, error).lexically_normal() ||
                fs::equivalent(source, options.midi, error)) {
                return badInput(context, "--midi " + options.midi.string() +
                                             " is the output or the document; choose another file");
            }
            if (fs::exists(options.midi, error) && !options.force) {
                return badInput(context,
                                options.midi.string() + " already exists (--force replaces it)");
            }
        }
        // Find out now, not after the rendering, whether the output's folder can be written.
        const int fd = ::open(wav.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // O_EXCL makes the probe fail on an existing name as well as on a folder that cannot be
        // written; the failure is reported with the output's name.
        if (fd < 0) {
            return complain(context, "render",
                            "cannot write to " + output.string() + ": " + std::strerror(errno),
                            CommandResult::kFailure);
        }
        ::close(fd);
        // The probe is removed again; the rendering creates the same name later.
        fs::remove(wav, error);
    }

    std::optional<LoadedDocument> loaded = LoadedDocument::load(context, "render", document);
    if (!loaded) return CommandResult::kBadInput;
    double speed = options.speed.value_or(loaded->speedFactor());
    if (options.bpm) {
        std::string refusal;
        const auto factor = Tempo::speedFor(*options.bpm, *loaded->style(), &refusal);
        if (!factor) return badInput(context, document + ": " + refusal);
        speed = *factor;
    } else if (!options.speed && !loaded->loaded.speedWasValid) {
        note(context, "render", document + " has no valid speed; rendering at 1.0");
    }
    // Every file the track needs, before anything is written: a block must never render as
    // silence because its stem is missing or cut short. Checked by decoding each file once, on
    // every core, into the cache the rendering then plays from.
    DecodedFileCache files;
    // Only the first fault is named, with the count of the others.
    const auto faults = trackContentFaults(loaded->catalogue->layout(), *loaded->style(),
                                           *loaded->track(), /*decodeStems=*/true, &files);
    if (!faults.empty()) {
        return complain(context, "render",
                        "cannot read " + faults.front().path.string() + ": " +
                            faults.front().cause +
                            (faults.size() > 1 ? " (and " + std::to_string(faults.size() - 1) +
                                                     " more; korvane-cli check lists them)"
                                               : ""),
                        CommandResult::kFailure);
    }

    context.roots.createWritableFolders();
    const VXGenre& genre = loaded->style()->genre();
    const int metronomeIndex = clickChannelOf(genre);
    RenderSession::Job job;
    job.track = loaded->track();
    job.style = loaded->style();
    job.blockLevelMixing = options.automation;
    job.speedFactor = speed;
    job.countIn = options.countIn.value_or(0);
    // Without --count-in the stored setting is used, but only 0 to 2; a stored 5 or -1 gives no
    // count-in.
    if (!options.countIn) {
        const UserSettings settings(context.roots.config);
        const std::int64_t stored = settings.integer("Korvane_PerformCountInKey", 0);
        job.countIn = stored >= 0 && stored <= 2 ? static_cast<int>(stored) : 0;
    }
    // The click as the document saved it unless the command line says otherwise.
    const auto channels = loaded->track()->mixerState().mixerChannelStates();
    // On only when the genre has a click channel whose index lies within the saved mixer channels
    // and that channel is unmuted.
    const bool savedMetronomeOn = metronomeIndex >= 0 &&
                                  static_cast<std::size_t>(metronomeIndex) < channels.size() &&
                                  !channels[static_cast<std::size_t>(metronomeIndex)].mute();
    job.metronomeMute = !options.metronome.value_or(savedMetronomeOn);
    job.cymbalMute = !options.cymbal;
    job.cymbalSeed = options.seed;
    // With 4 beats per bar and 18 beats there are 4 whole bars. Markers at start 2 with end 0
    // repeat bars 2 to 4; a start of 4 leaves end <= start and is refused.
    if (options.loops > 1) {
        // The loop as the player takes it from the document: its whole bars by default, an end
        // of 0 standing for the last bar.
        const std::uint32_t perBar = timesignature::beatsPerBar(loaded->style()->timeSignature());
        const auto wholeBars = static_cast<std::int64_t>(loaded->track()->beatsInTrack() / perBar);
        std::int64_t start = 0;
        std::int64_t end = wholeBars;
        if (loaded->loaded.loopMarkers) {
            start = std::max<std::int64_t>(loaded->loaded.loopMarkers->startBar, 0);
            if (loaded->loaded.loopMarkers->endBar > 0)
                end = std::min(loaded->loaded.loopMarkers->endBar, wholeBars);
        }
        if (end <= start) {
            return badInput(context, document + ": the loop markers hold no whole bar to repeat (" +
                                         TrackSummary::loopText(start, end) + ")");
        }
        job.loopPasses = options.loops;
        job.loopStartBar = start;
        job.loopEndBar = end;
    }
    // Where the rendering may keep its temporary files.
    job.tempFolder = context.roots.temp;

    // Drawn on stderr, so stdout keeps only the written paths.
    ProgressBar bar(context.err, "Rendering " + progressLabel(document),
                    context.verbosity != Verbosity::kQuiet);
    const auto showProgress = [&bar](float share) { bar.show(share); };

    // Stems and the click alone go through AlignedRender; on the stems path an empty output leaves
    // mix empty, so no mix is written.
    if (!options.stems.empty() || options.clickOnly) {
        std::vector<AlignedRender::Part> parts;
        fs::path mix;
        // The stems' folder is made only for this run; a run that writes nothing removes it.
        std::vector<fs::path> madeFolders;
        // For the click alone, the output itself is the one part's file and there is no mix.
        if (options.clickOnly) {
            // The click and the count-in, nothing else; the cymbals share the count-in's player.
            parts.push_back({{metronomeIndex, KVAudioEngine::kSupportPlayer}, output, false, true});
        } else {
            // Records each missing folder from the stems folder upwards, innermost first. For
            // Out/a/b with only Out existing, it records Out/a/b and then Out/a; the break stops
            // at a root, whose parent is itself.
            for (fs::path folder = fs::absolute(options.stems, error).lexically_normal();
                 !folder.empty() && !fs::exists(folder, error); folder = folder.parent_path()) {
                madeFolders.push_back(folder);
                if (folder == folder.parent_path()) break;
            }
            fs::create_directories(options.stems, error);
            if (error) {
                return complain(
                    context, "render",
                    "cannot make the folder " + options.stems.string() + ": " + error.message(),
                    CommandResult::kFailure);
            }
            // The stems folder gets the same stale part file clearing as the output's folder.
            partfiles::removeStale(options.stems);
            parts = stemParts(genre, options.stems);
            mix = output;
            for (const auto& part : parts) {
                // Any existing stem file is refused unless --force; the mix was checked as the
                // output before.
                if (fs::exists(part.file, error) && !options.force) {
                    return badInput(context,
                                    part.file.string() + " already exists (--force replaces it)");
                }
            }
        }
        const auto removeMadeFolders = [&madeFolders] {
            std::error_code ignored;
            // Innermost first; a folder that holds anything stays.
            for (const fs::path& folder : madeFolders) fs::remove(folder, ignored);
        };
        std::string why;
        const AlignedRender::Result done =
            AlignedRender::render(loaded->catalogue->layout(), job, parts, mix, showProgress, &why,
                                  &Interruption::flag(), &files, options.force);
        bar.end();
        // An interruption counts even when the rendering itself finished.
        if (done == AlignedRender::Result::kCancelled || Interruption::happened()) {
            removeMadeFolders();
            return CommandResult::kInterrupted;
        }
        if (done == AlignedRender::Result::kOutputExists) {
            removeMadeFolders();
            return badInput(context, why);
        }
        if (done != AlignedRender::Result::kDone) {
            removeMadeFolders();
            return complain(context, "render", document + ": " + why, CommandResult::kFailure);
        }
        if (context.verbosity != Verbosity::kQuiet) {
            for (const auto& part : parts) context.out << printable(part.file.string()) << "\n";
            if (!mix.empty()) context.out << printable(mix.string()) << "\n";
        }
        // The tempo map comes only after every audio file has been written.
        return writeTempoMap(context, options, *loaded, job, files);
    }

    // m4a is rendered as WAV first and converted afterwards.
    const bool m4a = extension == ".m4a";
    // The session writes to the hidden WAV part, never to the output itself.
    job.outputPath = wav;

    RenderSession::Outcome outcome;
    {
        // The session lives only in this block, so it is gone before the part files are removed or
        // renamed.
        RenderSession session(loaded->catalogue->layout(), &files, job);
        outcome = session.run(showProgress, &Interruption::flag());
    }
    bar.end();
    if (outcome.cancelled || Interruption::happened()) {
        removeParts();
        return CommandResult::kInterrupted;
    }
    // Not rendered: either the session gave an error, or there was no sound and nothing is
    // written.
    if (!outcome.rendered) {
        removeParts();
        if (!outcome.error.empty()) {
            // The part files are ours; the person asked for the output.
            std::string message = outcome.error;
            // Longest first matters here: replacing the bare WAV part inside
            // ".o.wav.korvane-7.part.wav.part.wav" first would leave "o.wav.part.wav" in the
            // message.
            for (const fs::path& part : partNames()) {
                const std::string name = part.string();
                for (std::size_t at; (at = message.find(name)) != std::string::npos;)
                    message.replace(at, name.size(), output.string());
            }
            return complain(context, "render", message, CommandResult::kFailure);
        }
        return complain(context, "render",
                        document + ": the rendering holds no sound; nothing written",
                        CommandResult::kFailure);
    }
    fs::path finished = wav;
    if (m4a) {
        std::string why;
        // The conversion watches the same interruption flag, so a signal can cut it short.
        const bool converted = M4aFileWriter::convertWav(wav, encoded, &why, &Interruption::flag());
        if (Interruption::happened()) {
            removeParts();
            return CommandResult::kInterrupted;
        }
        if (!converted) {
            removeParts();
            return complain(context, "render", "writing " + output.string() + ": " + why,
                            CommandResult::kFailure);
        }
        finished = encoded;
    }
    // The finished file is flushed before the rename puts it at the output's name.
    if (auto why = partfiles::flushToDisk(finished)) {
        removeParts();
        return complain(context, "render", "writing " + output.string() + ": " + *why,
                        CommandResult::kFailure);
    }
    // Without --force, a file that appeared at the output while rendering is kept too.
    if (!partfiles::moveIntoPlace(finished, output, options.force, error)) {
        const std::string why = error.message();
        removeParts();
        // EEXIST comes from a file that appeared at the output during the rendering; it is
        // reported as bad input, the same way as the check made before.
        if (error == std::errc::file_exists)
            return badInput(context, output.string() + " already exists (--force replaces it)");
        return complain(context, "render", "cannot write " + output.string() + ": " + why,
                        CommandResult::kFailure);
    }
    // After the move the finished part is gone; this removes what is left, such as the WAV part of
    // an m4a rendering.
    removeParts();
    if (context.verbosity != Verbosity::kQuiet) context.out << printable(output.string()) << "\n";
    return writeTempoMap(context, options, *loaded, job, files);
}

// Where a document of a batch goes: Title-Author.wav (or .m4a) in the folder, named as the
// player names its renderings; a document that does not read is named after its file.
fs::path batchOutput(const CommandContext& context, const std::string& document,
                     const fs::path& folder, const std::string& format) {
    // The document is read only for its title and author; a failure to read it is not reported
    // here.
    DocumentReadFailure failure;
    std::optional<TrackDocument> read =
        TrackDocument::read(resolveDocument(context.roots, document), &failure);
    fs::path name = read ? EngineRecorder::recordedFilePathForTrack(folder, *read->track())
                         : folder / fs::path(document).filename();
    // A title such as "../../x" must not make a hidden file: leading dots go, the rest stays.
    std::string visible = name.filename().string();
    // "..hidden.wav" becomes "hidden.wav"; a name made only of dots would become empty.
    visible.erase(0, visible.find_first_not_of('.'));
    // An empty name becomes "-" plus the extension, so a file name always remains before the
    // format is applied.
    if (visible.empty()) visible = "-" + name.extension().string();
    name.replace_filename(visible);
    // The format replaces whatever extension the name had: "Title-Author.wav" with m4a becomes
    // "Title-Author.m4a".
    name.replace_extension("." + format);
    return name;
}

CommandResult run(const CommandContext& context, const std::vector<std::string>& args) {
    Options options;
    // Each option that takes a value checks it before consuming it with ++i; the document
    // arguments are whatever is left over.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        const std::string value = hasValue ? args[i + 1] : "";
        if (arg == "-o" || arg == "--output") {
            if (!hasValue) return usage(context, arg + " needs a file or folder");
            options.output = args[++i];
        } else if (arg == "--format") {
            if (value != "wav" && value != "m4a") return usage(context, "--format is wav or m4a");
            options.format = value;
            ++i;
        } else if (arg == "--speed") {
            const auto speed = hasValue ? number(args[++i]) : std::nullopt;
            if (!speed || !(*speed >= Tempo::kMinSpeed && *speed <= Tempo::kMaxSpeed))
                return usage(context, "--speed needs a number from 0.5 to 2");
            options.speed = speed;
        } else if (arg == "--bpm") {
            options.bpm = hasValue ? wholeNumber(args[++i]) : std::nullopt;
            if (!options.bpm)
                return usage(context, "--bpm needs a whole number of beats per minute");
        } else if (arg == "--automation") {
            if (!onOff(value)) return usage(context, "--automation is on or off");
            options.automation = *onOff(args[++i]);
        } else if (arg == "--metronome") {
            if (!onOff(value)) return usage(context, "--metronome is on or off");
            options.metronome = onOff(args[++i]);
        } else if (arg == "--cymbal") {
            if (!onOff(value)) return usage(context, "--cymbal is on or off");
            options.cymbal = *onOff(args[++i]);
        } else if (arg == "--count-in") {
            if (value != "0" && value != "1" && value != "2")
                return usage(context, "--count-in is 0, 1 or 2");
            // The value was checked to be "0", "1" or "2", so its first character gives 0 to 2.
            options.countIn = args[++i][0] - '0';
        } else if (arg == "--loops") {
            const auto loops = hasValue ? wholeNumber(args[++i]) : std::nullopt;
            if (!loops || *loops < 1 || *loops > kMaxLoops)
                return usage(context,
                             "--loops needs a number from 1 to " + std::to_string(kMaxLoops));
            options.loops = static_cast<int>(*loops);
        } else if (arg == "--seed") {
            const auto seed = hasValue ? wholeNumber(args[++i]) : std::nullopt;
            // The whole uint32 range, 0 to 4294967295, and nothing outside it.
            if (!seed || *seed < 0 || *seed > UINT32_MAX)
                return usage(context, "--seed needs a whole number from 0 to 4294967295");
            options.seed = static_cast<std::uint32_t>(*seed);
        } else if (arg == "--stems") {
            if (!hasValue) return usage(context, "--stems needs a folder");
            options.stems = args[++i];
        } else if (arg == "--midi") {
            if (!hasValue) return usage(context, "--midi needs a .mid file");
            options.midi = args[++i];
            // The extension check ignores case, so "Map.MID" is accepted.
            if (lowerExtension(options.midi) != ".mid")
                return usage(context, "--midi writes a .mid file");
        } else if (arg == "--click-only") {
            options.clickOnly = true;
        } else if (arg == "--force") {
            options.force = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usage(context, "unknown option \"" + arg + "\"");
        } else {
            options.documents.push_back(arg);
        }
    }
    if (options.documents.empty()) return usage(context, "no document given");
    if (options.speed && options.bpm)
        return usage(context, "--speed and --bpm say the same: give one");
    if (!options.stems.empty() && options.clickOnly)
        return usage(context, "--stems and --click-only are separate renderings: give one");

    std::error_code error;
    // Folder mode means more than one document, an output that is an existing folder, or an output
    // ending in '/', as in "-o out/" before out exists.
    const bool folder = options.documents.size() > 1 || fs::is_directory(options.output, error) ||
                        (!options.output.empty() && options.output.string().back() == '/');
    // A folder output with --midi is refused unless --stems is given, since a batch would have
    // several tempo maps.
    if (!options.midi.empty() && folder && options.stems.empty())
        return usage(context, "--midi goes with one document and one output file");
    // The stems path returns before the output checks: there -o is optional and names only the
    // mix's WAV file.
    if (!options.stems.empty()) {
        if (options.documents.size() > 1) return usage(context, "--stems takes one document");
        if (!options.output.empty() && lowerExtension(options.output) != ".wav")
            return usage(context, "with --stems, -o names the mix's .wav file");
        return renderOne(context, options, options.documents[0], options.output);
    }
    if (options.output.empty()) {
        return usage(context, options.documents.size() > 1
                                  ? "no output folder given (-o FOLDER)"
                                  : "no output given (-o OUT.wav or OUT.m4a)");
    }
    if (!folder) {
        // --format applies only to names made in a folder; a single output's extension chooses its
        // format.
        if (options.format) return usage(context, "--format names the files written into a folder");
        const std::string extension = lowerExtension(options.output);
        if (extension != ".wav" && extension != ".m4a")
            return usage(context, "the output must end in .wav or .m4a");
        if (options.clickOnly && extension != ".wav")
            return usage(context, "--click-only writes a .wav file");
        return renderOne(context, options, options.documents[0], options.output);
    }

    // A batch writes WAV unless --format m4a.
    const std::string format = options.format.value_or("wav");
    if (options.clickOnly && format != "wav")
        return usage(context, "--click-only writes .wav files");
    // The folders made for this batch, innermost first; a batch that leaves none of its files
    // in them (interrupted, or every document failed) removes them again.
    std::vector<fs::path> madeFolders;
    fs::path batchFolder = fs::absolute(options.output, error).lexically_normal();
    if (batchFolder.filename().empty()) batchFolder = batchFolder.parent_path();  // "Out/"
    // Records each missing folder up to the first existing one, innermost first, as the stems path
    // does.
    for (fs::path made = batchFolder; !made.empty() && !fs::exists(made, error);
         made = made.parent_path()) {
        madeFolders.push_back(made);
        if (made == made.parent_path()) break;
    }
    const auto removeMadeFolders = [&madeFolders] {
        std::error_code ignored;
        for (const fs::path& made : madeFolders) fs::remove(made, ignored);  // only when empty
    };
    // The is_directory check catches both a creation error and an existing path that is not a
    // folder.
    fs::create_directories(options.output, error);
    if (!fs::is_directory(options.output, error)) {
        removeMadeFolders();
        return complain(context, "render",
                        "cannot make the folder " + options.output.string() +
                            (error ? ": " + error.message() : std::string()),
                        CommandResult::kFailure);
    }
    // Each document on its own: a bad one is reported by name and the rest still rendered.
    CommandResult result = CommandResult::kSuccess;
    std::vector<fs::path> written;
    for (const std::string& document : options.documents) {
        // Each document's file name comes from its title and author; written lists the names
        // already taken in this batch.
        const fs::path output = batchOutput(context, document, options.output, format);
        CommandResult one = CommandResult::kBadInput;
        if (std::find(written.begin(), written.end(), output) != written.end()) {
            // Two tracks of one title and author would overwrite each other.
            badInput(context, document + ": another track of this batch went to " +
                                  output.string() + "; skipped");
        } else {
            written.push_back(output);
            one = renderOne(context, options, document, output);
        }
        // An interruption ends the whole batch at once; folders that already hold files stay.
        if (one == CommandResult::kInterrupted) {
            removeMadeFolders();
            return one;
        }
        // A failure outranks bad input: documents that give bad input and then fail end as
        // failure, and any other non-success gives bad input.
        if (one == CommandResult::kFailure) result = CommandResult::kFailure;
        if (one != CommandResult::kSuccess && result == CommandResult::kSuccess)
            result = CommandResult::kBadInput;
    }
    // Only when some document did not succeed; folders still holding rendered files stay, since
    // removal takes only empty ones.
    if (result != CommandResult::kSuccess) removeMadeFolders();
    return result;
}

}  // namespace

// The command's name, usage line and help text, with run as its entry point.
Command renderCommand() {
    return Command{"render", "render DOC.kvd|DEMO... -o OUT.wav|OUT.m4a|FOLDER [options]",
                   "play tracks once, offline, into WAV or m4a files", &run};
}

}  // namespace korvane::cli
