/*
 * Plays a set list live from the command line. It parses the options, loads the set, keeps its
 * readable songs and starts an audio engine, then drives playback from a run loop. A timer reads
 * keys and the interruption flag every 0.05 s, and an observer of the playback-stopped
 * notification moves on when a song ends. Both share the `current` index, the `pausedByUser` flag
 * and the `load` lambda, which stops the engine, installs a song's style, track, speed and
 * count-in, and announces it. The loop ends on q, on interruption or after the last song; the
 * engine's faults then decide the result.
 */
#include "cli/SetPlayCommand.h"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "cli/CommandErrors.h"
#include "cli/Interruption.h"
#include "cli/LoadedSet.h"
#include "cli/RawTerminal.h"
#include "cli/SoundLibraries.h"
#include "cli/TerminalText.h"
#include "engine/KVAudioEngine.h"
#include "model/ClickChannel.h"
#include "model/NotificationNames.h"
#include "model/VXGenre.h"
#include "model/VXStyle.h"
#include "model/VXTrack.h"
#include "platform/NotificationCenter.h"
#include "platform/ThreadRunLoop.h"
#include "platform/audio/graph/JackBackend.h"

namespace korvane::cli {
namespace {

// Filled by parse. backendNamed records that --backend was given, so a failed output start becomes
// an error rather than a note. An unset metronome means each song's saved mixer state decides.
struct Options {
    std::optional<std::string> set;
    AudioBackendFactory::Kind backend = AudioBackendFactory::Kind::PortAudio;
    bool backendNamed = false;
    std::optional<bool> metronome;
    std::vector<std::string> connect;
    bool noConnect = false;
};

// Walks args once; each option that takes a value consumes the next argument. Anything else goes
// to takeDocumentArgument, which fills `set`. Returns the first refusal, or nullopt once a set is
// named. Offline is refused as a backend even though kindNamed accepts it.
std::optional<std::string> parse(const std::vector<std::string>& args, Options& options) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // value is empty when arg is the last argument, so the on/off checks below refuse before
        // args[++i] is read.
        const std::string value = i + 1 < args.size() ? args[i + 1] : "";
        if (arg == "--backend") {
            const auto kind = AudioBackendFactory::kindNamed(value);
            if (!kind || *kind == AudioBackendFactory::Kind::Offline)
                return "--backend is portaudio, jack or null";
            options.backend = *kind;
            options.backendNamed = true;
            ++i;
        } else if (arg == "--metronome") {
            if (value != "on" && value != "off") return "--metronome is on or off";
            options.metronome = args[++i] == "on";
        } else if (arg == "--connect") {
            if (i + 1 >= args.size()) return "--connect needs a JACK port";
            options.connect.push_back(args[++i]);
        } else if (arg == "--no-connect") {
            options.noConnect = true;
        } else if (auto complaint = takeDocumentArgument(arg, options.set)) {
            return complaint;
        }
    }
    if (!options.set) return std::string("no set given");
    return std::nullopt;
}

// The click counts as on only when the genre's click channel index lies within the track's mixer
// channels and that channel is not muted; a negative or too-large index reads as off.
bool savedMetronomeOn(const Session& session) {
    const int index = clickChannelOf(session.style()->genre());
    const auto channels = session.track()->mixerState().mixerChannelStates();
    return index >= 0 && static_cast<std::size_t>(index) < channels.size() &&
           !channels[static_cast<std::size_t>(index)].mute();
}

}  // namespace

// Returns kBadUsage when the options are refused and kBadInput when the set, or every song in it,
// cannot be read. Returns kInterrupted on interruption, and kFailure when there were playback
// faults, content faults or skipped songs.
CommandResult playSet(const CommandContext& context, const std::vector<std::string>& args) {
    Options options;
    if (auto refusal = parse(args, options))
        return complain(context, "play", *refusal, CommandResult::kBadUsage);
    std::optional<LoadedSet> loaded = LoadedSet::load(context, "play", *options.set);
    if (!loaded) return CommandResult::kBadInput;
    const std::vector<std::string> unreadable = loaded->unreadable();
    for (const std::string& line : unreadable) note(context, "play", line + "; skipped");
    // Pointers into loaded->songs, which outlives the run loop. songs[i]->index keeps the song's
    // place in the whole set for messages, so skipped songs leave gaps in the numbering.
    std::vector<const LoadedSetSong*> songs;
    for (const LoadedSetSong& song : loaded->songs)
        if (song.isReadable()) songs.push_back(&song);
    if (songs.empty())
        return complain(context, "play", *options.set + ": no song of the set can be read",
                        CommandResult::kBadInput);

    const bool verbose = context.verbosity == Verbosity::kVerbose;
    const bool quiet = context.verbosity == Verbosity::kQuiet;
    SoundLibraries::prepare(verbose);
    context.roots.createWritableFolders();
    ThreadRunLoop loop;
    NotificationCenter notifications;
    notifications.setMainRunLoop(&loop);
    // Set by the backend's log callback; a value after construction means the requested output
    // could not start and another was used.
    std::optional<std::string> fallback;
    KVAudioEngine::Collaborators collaborators{
        .mainLoop = loop,
        .layout = loaded->catalogue->layout(),
        .notifications = notifications,
        .settings = nullptr,  // each song's count-in is the set's
        .backend = options.backend,
    };
    collaborators.backendOptions.clientName = SoundLibraries::kClientName;
    collaborators.backendOptions.log = [&fallback](const std::string& line) { fallback = line; };
    std::unique_ptr<KVAudioEngine> engine;
    {
        // Hides backend start-up output on stderr unless verbose; closeEngine uses the same guard
        // when the engine is destroyed.
        const SilencedStandardError silenced(!verbose);
        engine = std::make_unique<KVAudioEngine>(std::move(collaborators));
    }
    const auto closeEngine = [&] {
        const SilencedStandardError silenced(!verbose);
        engine.reset();
    };
    // When --backend was named, a fallback is a failure; otherwise the fallback line is only a
    // note and playback goes on.
    if (fallback) {
        if (options.backendNamed) {
            closeEngine();
            return complain(context, "play", "cannot start the output: " + *fallback,
                            CommandResult::kFailure);
        }
        note(context, "play", *fallback);
    }
    // Only a JACK backend takes port connections. Each --connect port that cannot be connected is
    // reported without stopping.
    if (auto* jack = dynamic_cast<JackBackend*>(engine->graph().backend())) {
        if (!options.noConnect) {
            jack->setConnections(options.connect, [&context](const std::string& port) {
                note(context, "play", "cannot connect the output to " + port);
            });
        }
    }

    RawTerminal terminal;
    // When stderr is a terminal, say first returns to the line start and erases it, so messages do
    // not run into the line already there.
    const bool statusLine = ::isatty(STDERR_FILENO) == 1;
    const auto say = [&](const std::string& line) {
        if (quiet) return;
        if (statusLine) std::fprintf(stderr, "\r\033[K");
        context.err << "korvane-cli play: " << line << std::endl;
    };
    std::size_t current = 0;
    // Loads a song, ready at its start, and plays it when asked. Once through: the set moves on.
    const auto load = [&](std::size_t index, bool play) {
        // Stops before switching so the previous track does not keep sounding; loop bars of -1
        // clear any loop, so the song plays through.
        engine->stop(true, false);
        current = index;
        const Session& session = *songs[index]->loaded->session;
        engine->setCurrentStyle(session.style());
        engine->setCurrentTrack(session.track());
        engine->setSpeedFactor(session.speedFactor());
        engine->setCountIn(session.countIn());
        // --metronome overrides; otherwise each song's saved click mute applies, so the click can
        // change from song to song.
        engine->setIsMetronomeMute(!options.metronome.value_or(savedMetronomeOn(session)));
        engine->setLoopStartBarNumber(-1);
        engine->setLoopEndBarNumber(-1);
        std::string line = "song " + std::to_string(songs[index]->index + 1) + ": " +
                           printable(songs[index]->title) + ", " +
                           std::to_string(songs[index]->bpm) + " BPM";
        if (index + 1 < songs.size()) line += "; next: " + printable(songs[index + 1]->title);
        // "(space plays)" is shown only when the song waits for a key, which requires an active
        // raw terminal.
        say(line + (play || !terminal.active() ? "" : " (space plays)"));
        if (play) engine->play();
    };
    // Lets the stop observer tell a pause by space from a song's end.
    bool pausedByUser = false;
    notifications.addObserver(
        engine.get(), kPlaybackStoppedNotification,
        [&](const Notification&) {
            if (pausedByUser) return;
            // The song has ended.
            if (current + 1 >= songs.size()) {
                loop.quit();
                return;
            }
            // After a segue the next song plays at once. After a stop it waits at its start if a
            // terminal can start it, and otherwise plays on. Example: current 1 of 3 ends with
            // kSegue, so load(2, true).
            const bool segue = songs[current]->song.end == SetListSong::End::kSegue;
            load(current + 1, segue || !terminal.active());
        },
        engine.get());
    bool interrupted = false;
    // Every 50 ms: the interruption check comes first, then all pending keys are drained in order.
    loop.every(0.05, [&] {
        if (Interruption::happened()) {
            interrupted = true;
            loop.quit();
            return;
        }
        while (const auto key = terminal.key()) {
            if (*key == 'q' || *key == 'Q') {
                loop.quit();
                return;
            }
            if (*key == ' ') {
                // pausedByUser becomes true only when this press pauses; a press while stopped or
                // paused resumes and clears it.
                pausedByUser = engine->isPlaying();
                if (pausedByUser) {
                    engine->pause();
                } else {
                    engine->play();
                }
            } else if (*key == 'n' || *key == 'p') {
                const bool forward = *key == 'n';
                // n on the last song or p on the first does nothing. The song jumped to plays only
                // if the engine was playing.
                if (forward ? current + 1 < songs.size() : current > 0) {
                    const bool playing = engine->isPlaying();
                    pausedByUser = false;
                    load(forward ? current + 1 : current - 1, playing);
                }
            }
        }
    });
    // The first song is loaded from inside the running loop, after the observer and the timer are
    // in place.
    loop.async([&] { load(0, true); });
    loop.run();
    // The observer is removed before the final stop, so that stop cannot load another song.
    notifications.removeObserver(engine.get());
    engine->stop(true, false);
    // Ends the terminal line so the shell prompt starts on a fresh one.
    if (statusLine && !quiet) std::fprintf(stderr, "\n");
    // Faults are read before closeEngine destroys the engine.
    const KVAudioEngine::PlaybackFaults faults = engine->playbackFaults();
    const bool contentFaults = engine->assets().contentFaultCount() > 0;
    closeEngine();
    if (interrupted) return CommandResult::kInterrupted;
    return faults.any() || contentFaults || !unreadable.empty() ? CommandResult::kFailure
                                                                : CommandResult::kSuccess;
}

}  // namespace korvane::cli
