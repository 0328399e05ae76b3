/*
 * Plays a track document live through an audio back end. `parse` reads the command line into
 * `Options` and refuses combinations that make no sense. `run` then loads the document, derives
 * the speed and the bar counts, and builds a `KVAudioEngine` on a local run loop and notification
 * center. It can attach a `GearLink`, applies style, track, speed, metronome, count-in and a loop,
 * and drives everything from a 50 ms timer on that loop that reads keys, reports unreadable files
 * and redraws the status. Observers for a stop or a lost output end the loop; afterwards the
 * engine is stopped, faults are reported and the exit code says whether what was heard was the
 * track as written.
 */
#include "cli/PlayCommand.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cli/CommandErrors.h"
#include "cli/Interruption.h"
#include "cli/LoadedDocument.h"
#include "cli/RawTerminal.h"
#include "cli/SoundLibraries.h"
#include "cli/Tempo.h"
#include "cli/TerminalText.h"
#include "engine/KVAudioEngine.h"
#include "gear/GearLink.h"
#include "model/ClickChannel.h"
#include "model/NotificationNames.h"
#include "model/TimeSignature.h"
#include "model/VXGenre.h"
#include "model/VXStyle.h"
#include "platform/NotificationCenter.h"
#include "platform/ThreadRunLoop.h"
#include "platform/UserSettings.h"
#include "platform/audio/graph/JackBackend.h"
#include "platform/midi/GearSettings.h"

namespace korvane::cli {
namespace {

// The command line as read; an optional left unset means the document's value, or the stored
// setting, applies.
struct Options {
    std::optional<std::string> document;
    AudioBackendFactory::Kind backend = AudioBackendFactory::Kind::PortAudio;
    // Set only by an explicit --backend; it decides whether a fallback away from the chosen output
    // ends the command or is merely noted.
    bool backendNamed = false;
    std::optional<double> speed;
    std::optional<std::int64_t> bpm;
    std::optional<int> countIn;
    std::optional<bool> metronome;
    std::optional<std::int64_t> fromBar;       // from 1
    std::optional<std::int64_t> loopFirstBar;  // from 1, both played
    std::optional<std::int64_t> loopLastBar;
    // JACK ports from repeated --connect options, in the order given, handed to the JACK back
    // end's connections.
    std::vector<std::string> connect;
    bool noConnect = false;
    bool clock = false;
    bool clockCountIn = false;
    // Stays None unless --transport is given; parse refuses None by name, so the command line
    // yields only Master or Follow.
    JackSyncPorts::Transport transport = JackSyncPorts::Transport::None;
    bool control = false;
    // True when any option that syncs with other gear was given; parse then demands the JACK back
    // end, and run attaches a GearLink only in that case.
    bool gear() const { return clock || control || transport != JackSyncPorts::Transport::None; }
};

// Names the back end in the complaint when an output asked for by name could not start; any other
// kind reads as "sound".
std::string backendName(AudioBackendFactory::Kind kind) {
    switch (kind) {
        case AudioBackendFactory::Kind::Jack:
            return "JACK";
        case AudioBackendFactory::Kind::PortAudio:
            return "PortAudio";
        default:
            return "sound";
    }
}

// The reason in the back end factory's fallback line, "No audio output (REASON): ...".
std::string reasonIn(const std::string& line) {
    // The last "): " is used so that parentheses inside the reason survive. "No audio output
    // (busy): using null" gives "busy"; a line lacking either mark, or with the close before the
    // open, is returned whole.
    const std::size_t open = line.find('(');
    const std::size_t close = line.rfind("): ");
    if (open == std::string::npos || close == std::string::npos || close < open) return line;
    return line.substr(open + 1, close - open - 1);
}

CommandResult usage(const CommandContext& context, const std::string& message) {
    return complain(context, "play", message, CommandResult::kBadUsage);
}

// The whole text must be a decimal integer: "12x", "" and "+5" all give nullopt, as does a value
// outside the int64 range.
std::optional<std::int64_t> wholeNumber(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Same whole-text rule for a decimal number: "1.5" gives 1.5, while "1,5" and "" give nullopt.
std::optional<double> number(const std::string& text) {
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Reads the options; a refusal when they make no sense.
std::optional<std::string> parse(const std::vector<std::string>& args, Options& options) {
    // An option that takes a value reads args[i + 1] and skips it with ++i; when the option is
    // last, value is "", which each check below refuses.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        const std::string value = hasValue ? args[i + 1] : "";
        if (arg == "--backend") {
            // Offline is a kind the factory knows, but playing needs a live output, so it is
            // refused like an unknown name.
            const auto kind = AudioBackendFactory::kindNamed(value);
            if (!kind || *kind == AudioBackendFactory::Kind::Offline)
                return "--backend is portaudio, jack or null";
            options.backend = *kind;
            options.backendNamed = true;
            ++i;
        } else if (arg == "--speed") {
            options.speed = number(value);
            // The negated range test also refuses a NaN from from_chars, since NaN fails both
            // comparisons.
            if (!options.speed ||
                !(*options.speed >= Tempo::kMinSpeed && *options.speed <= Tempo::kMaxSpeed))
                return "--speed needs a number from 0.5 to 2";
            ++i;
        } else if (arg == "--bpm") {
            options.bpm = wholeNumber(value);
            // Only its form is checked here; whether the style can reach that tempo is settled in
            // run by Tempo::speedFor.
            if (!options.bpm) return "--bpm needs a whole number of beats per minute";
            ++i;
        } else if (arg == "--count-in") {
            if (value != "0" && value != "1" && value != "2") return "--count-in is 0, 1 or 2";
            // value is exactly "0", "1" or "2" at this point, so value[0] - '0' is 0 to 2.
            options.countIn = value[0] - '0';
            ++i;
        } else if (arg == "--metronome") {
            if (value != "on" && value != "off") return "--metronome is on or off";
            options.metronome = value == "on";
            ++i;
        } else if (arg == "--from") {
            options.fromBar = wholeNumber(value);
            if (!options.fromBar || *options.fromBar < 1) return "--from needs a bar number from 1";
            ++i;
        } else if (arg == "--loop") {
            // "5-8" gives bars 5 and 8; "-3" and "5-" leave one side empty, and text with no dash
            // sets neither, so the check below refuses all of them.
            const std::size_t dash = value.find('-');
            if (dash != std::string::npos) {
                options.loopFirstBar = wholeNumber(std::string_view(value).substr(0, dash));
                options.loopLastBar = wholeNumber(std::string_view(value).substr(dash + 1));
            }
            if (!options.loopFirstBar || !options.loopLastBar || *options.loopFirstBar < 1 ||
                *options.loopLastBar < *options.loopFirstBar)
                return "--loop needs bars A-B, from 1, A not after B (as in --loop 5-8)";
            ++i;
        } else if (arg == "--connect") {
            // Any text is a port name, so only a missing value is refused; the option may repeat.
            if (!hasValue) return "--connect needs a JACK port";
            options.connect.push_back(args[++i]);
        } else if (arg == "--no-connect") {
            options.noConnect = true;
        } else if (arg == "--clock") {
            options.clock = true;
        } else if (arg == "--clock-count-in") {
            options.clockCountIn = true;
        } else if (arg == "--control") {
            options.control = true;
        } else if (arg == "--transport") {
            const auto transport = GearSettings::transportNamed(value);
            if (!transport || *transport == JackSyncPorts::Transport::None)
                return "--transport is master or follow";
            options.transport = *transport;
            ++i;
        } else if (auto complaint = takeDocumentArgument(arg, options.document)) {
            return complaint;
        }
    }
    // The cross-checks run only after every argument is read, so the order of the options does not
    // matter.
    if (!options.document) return "no document given";
    if (options.speed && options.bpm) return "--speed and --bpm say the same: give one";
    if (options.fromBar && options.loopFirstBar)
        return "--loop starts at its first bar: give --from or --loop";
    if (!options.connect.empty() && options.noConnect)
        return "--connect and --no-connect: give one";
    if (options.clockCountIn && !options.clock) return "--clock-count-in goes with --clock";
    // Clock, transport and control all work through JACK, so any of them without the JACK back end
    // is bad usage.
    if (options.gear() && options.backend != AudioBackendFactory::Kind::Jack)
        return "--clock, --transport and --control need --backend jack";
    return std::nullopt;
}

CommandResult run(const CommandContext& context, const std::vector<std::string>& args) {
    Options options;
    if (auto refusal = parse(args, options)) return usage(context, *refusal);
    // A document that does not load ends the command as bad input without a further message here.
    std::optional<LoadedDocument> loaded = LoadedDocument::load(context, "play", *options.document);
    if (!loaded) return CommandResult::kBadInput;
    const VXStyle& style = *loaded->style();
    // --speed wins over the document's own factor; --bpm replaces both with the factor the style
    // needs for that tempo, or its refusal becomes bad input.
    double speed = options.speed.value_or(loaded->speedFactor());
    if (options.bpm) {
        std::string refusal;
        const auto factor = Tempo::speedFor(*options.bpm, style, &refusal);
        if (!factor) return complain(context, "play", refusal, CommandResult::kBadInput);
        speed = *factor;
    }
    const auto beatsPerBar =
        static_cast<std::int64_t>(timesignature::beatsPerBar(style.timeSignature()));
    const auto beats = static_cast<std::int64_t>(loaded->track()->beatsInTrack());
    // With 4 beats per bar and 18 beats, bars is (18 + 3) / 4 = 5 and wholeBars is 4: --from may
    // name the part bar 5, but a loop may end no later than bar 4.
    const std::int64_t bars = (beats + beatsPerBar - 1) / beatsPerBar;  // a part bar counts
    const std::int64_t wholeBars = beats / beatsPerBar;
    if (options.fromBar && *options.fromBar > bars) {
        return complain(context, "play",
                        "--from " + std::to_string(*options.fromBar) + ": the track has " +
                            std::to_string(bars) + " bars",
                        CommandResult::kBadInput);
    }
    // Only the last bar needs checking here, since parse already keeps the first bar between 1 and
    // the last.
    if (options.loopLastBar && *options.loopLastBar > wholeBars) {
        return complain(context, "play",
                        "--loop " + std::to_string(*options.loopFirstBar) + "-" +
                            std::to_string(*options.loopLastBar) + ": the track has " +
                            std::to_string(wholeBars) + " whole bars",
                        CommandResult::kBadInput);
    }
    // What the document saved for the metronome, read before an engine speaks for it.
    const int metronomeIndex = clickChannelOf(style.genre());
    const auto channels = loaded->track()->mixerState().mixerChannelStates();
    // On only when the genre has a click channel whose index lies within the saved mixer channels
    // and that channel is unmuted; an index of -1 or one past the channels counts as off.
    const bool savedMetronomeOn = metronomeIndex >= 0 &&
                                  static_cast<std::size_t>(metronomeIndex) < channels.size() &&
                                  !channels[static_cast<std::size_t>(metronomeIndex)].mute();

    const bool verbose = context.verbosity == Verbosity::kVerbose;
    const bool quiet = context.verbosity == Verbosity::kQuiet;
    SoundLibraries::prepare(verbose);
    context.roots.createWritableFolders();
    // The loop the engine is given as its main loop; the timer and the queued play below run only
    // once loop.run() is called.
    ThreadRunLoop loop;
    NotificationCenter notifications;
    notifications.setMainRunLoop(&loop);
    // Settings from the config root: the engine reads the stored count-in from them unless
    // --count-in is given, and the gear settings are loaded from them.
    UserSettings settings(context.roots.config);
    std::optional<std::string> fallback;
    KVAudioEngine::Collaborators collaborators{
        .mainLoop = loop,
        .layout = loaded->catalogue->layout(),
        .notifications = notifications,
        // A count-in given here is for this time only: the stored one stays.
        .settings = options.countIn ? nullptr : &settings,
        .backend = options.backend,
    };
    collaborators.backendOptions.clientName = SoundLibraries::kClientName;
    // The back end factory's log is captured instead of printed, keeping only its last line; any
    // line at all is treated below as a fallback away from the chosen output.
    collaborators.backendOptions.log = [&fallback](const std::string& line) { fallback = line; };
    std::unique_ptr<KVAudioEngine> engine;
    {
        // Standard error is silenced while the engine starts unless verbose; the block ends the
        // silencing before anything is reported.
        const SilencedStandardError silenced(!verbose);
        engine = std::make_unique<KVAudioEngine>(std::move(collaborators));
    }
    // Every return after the engine exists tears it down through this, under the same silencing.
    const auto closeEngine = [&] {
        const SilencedStandardError silenced(!verbose);
        engine.reset();
    };
    if (fallback) {
        // Only the default output falls back; one asked for by name must be there.
        if (options.backendNamed) {
            closeEngine();
            return complain(context, "play",
                            "cannot start the " + backendName(options.backend) +
                                " output: " + reasonIn(*fallback),
                            CommandResult::kFailure);
        }
        // The default output fell back: the factory's line becomes a note and play goes on.
        note(context, "play", *fallback);
    }
    // Only a JACK graph has ports to connect; --no-connect skips this, and each port that cannot
    // be connected becomes a note while play goes on.
    if (auto* jack = dynamic_cast<JackBackend*>(engine->graph().backend())) {
        if (!options.noConnect) {
            jack->setConnections(options.connect, [&context](const std::string& port) {
                note(context, "play", "cannot connect the output to " + port);
            });
        }
    }
    std::unique_ptr<GearLink> gear;
    if (options.gear()) {
        // The stored gear settings supply what the command line cannot give, such as the control
        // mapping printed below; the four switches are overwritten by the options.
        GearSettings chosen = GearSettings::load(settings);
        chosen.clock = options.clock;
        chosen.clockCountIn = options.clockCountIn;
        chosen.transport = options.transport;
        chosen.control = options.control;
        std::string whyNot;
        // A failed attach closes the engine and ends the command with the reason GearLink gave.
        gear = GearLink::attach(*engine, loaded->session(), loop, chosen.options(), &whyNot);
        if (!gear) {
            closeEngine();
            return complain(context, "play", "cannot play with other gear: " + whyNot,
                            CommandResult::kFailure);
        }
        // --quiet suppresses only these notes; the gear link itself works as attached.
        if (!quiet) {
            if (options.clock)
                note(context, "play", "MIDI clock on " + gear->ports().clockPortName());
            if (options.control) {
                note(context, "play",
                     "control on " + gear->ports().controlPortName() + ": " +
                         chosen.controls.text());
            }
            if (options.transport == JackSyncPorts::Transport::Master) {
                note(context, "play", "JACK transport: timebase master");
            } else if (options.transport == JackSyncPorts::Transport::Follow) {
                note(context, "play", "JACK transport: waiting for it to roll");
            }
        }
    }
    // The order a document's values are applied in: style, track, speed, loop markers.
    engine->setCurrentStyle(loaded->style());
    engine->setCurrentTrack(loaded->track());
    engine->setSpeedFactor(speed);
    // --metronome wins; otherwise the mute the document saved for the click channel applies.
    engine->setIsMetronomeMute(!options.metronome.value_or(savedMetronomeOn));
    // Without --count-in the engine keeps the count-in it read from the settings given to it
    // above.
    if (options.countIn) engine->setCountIn(*options.countIn);
    // From here on stdin is unbuffered and unechoed when it is a terminal; active() decides below
    // whether loops repeat and whether q can end the play.
    RawTerminal terminal;
    // The loop goes to the session too: a foot switch rewinds to its start. -1 plays on to the
    // track's end (or from its start).
    Session& session = *loaded->loaded.session;
    // start is a 0-based bar and end the 1-based last bar, so --loop 5-8 becomes setLoop(4, 8).
    // The session gets the same loop with -1 read as bar 0 for the start and as its whole bars for
    // the end.
    const auto setLoop = [&](std::int64_t start, std::int64_t end) {
        engine->setLoopStartBarNumber(start);
        engine->setLoopEndBarNumber(end);
        session.setLoop({std::max<std::int64_t>(start, 0), end < 0 ? session.wholeBars() : end});
    };
    if (options.loopFirstBar) {
        setLoop(*options.loopFirstBar - 1, *options.loopLastBar);
    } else if (options.fromBar) {
        // Playing on from a bar is a loop starting there; without a terminal, once to the end.
        std::int64_t end = terminal.active() ? wholeBars : -1;
        // A positive loop end saved in the document takes the place of the track's whole bars as
        // the point to return from.
        if (terminal.active() && loaded->loaded.loopMarkers &&
            loaded->loaded.loopMarkers->endBar > 0)
            end = loaded->loaded.loopMarkers->endBar;
        // With 4 whole bars, --from 3 on a terminal gives setLoop(2, 4). --from 5 gives an end of
        // 4, which is not after bar 4, so -1 is used and the play runs once to the track's end.
        setLoop(*options.fromBar - 1, end > *options.fromBar - 1 ? end : -1);
    } else if (loaded->loaded.loopMarkers && terminal.active()) {
        if (loaded->loaded.loopMarkers->startBar >= bars) {
            // The loop would begin after the last bar: nothing would play.
            closeEngine();
            return complain(context, "play",
                            "the document's loop starts at bar " +
                                std::to_string(loaded->loaded.loopMarkers->startBar + 1) +
                                ": the track has " + std::to_string(bars) +
                                " bars (give --loop or --from)",
                            CommandResult::kBadInput);
        }
        // The document's own markers reach the engine only, not the session; an end bar of 0
        // leaves the engine's loop end as it is.
        engine->setLoopStartBarNumber(loaded->loaded.loopMarkers->startBar);
        if (loaded->loaded.loopMarkers->endBar != 0)
            engine->setLoopEndBarNumber(loaded->loaded.loopMarkers->endBar);
    } else if (!terminal.active()) {
        // Nobody to press q: once through, then stop.
        setLoop(-1, -1);
    }

    // Set when space pauses playback, so the stop notification a pause may bring does not end the
    // run.
    bool pausedByUser = false;
    // A foot switch or the transport may stop and start it again: only q ends it then.
    const bool keepsOpen = options.control || options.transport == JackSyncPorts::Transport::Follow;
    // A stop ends the run only when the user did not pause it and neither --control nor following
    // the JACK transport can start it again.
    notifications.addObserver(
        engine.get(), kPlaybackStoppedNotification,
        [&](const Notification&) {
            if (!pausedByUser && !keepsOpen) loop.quit();
        },
        engine.get());
    // A status line redrawn in place on a terminal; elsewhere a line per bar.
    const bool statusLine = ::isatty(STDERR_FILENO) == 1;
    // The device going away (a JACK server killed or restarted): said at once. Without a
    // terminal nobody waits for it, so the play ends; with one it goes on once it is back.
    bool outputWentAway = false;
    // How the lost or returning output is named in the messages.
    const std::string device =
        options.backend == AudioBackendFactory::Kind::Jack ? "the JACK server" : "the audio output";
    // On a status line, "\r\033[K" returns to the line's start and erases it first, so the message
    // does not mix with the bar display.
    const auto say = [&](const std::string& line) {
        if (statusLine) std::fprintf(stderr, "\r\033[K");
        context.err << "korvane-cli play: " << line << std::endl;
    };
    notifications.addObserver(
        engine.get(), KVAudioEngine::kOutputLostNotification,
        [&](const Notification&) {
            // Kept even when the output returns, so the run still ends as a failure.
            outputWentAway = true;
            if (!terminal.active()) {
                say(device + " went away: playback stopped");
                loop.quit();
                return;
            }
            say(device + " went away: waiting for it to come back (q quits)");
        },
        engine.get());
    notifications.addObserver(
        engine.get(), KVAudioEngine::kOutputBackNotification,
        [&](const Notification&) { say(device + " is back: playing on"); }, engine.get());
    if (gear && !quiet) {
        // Gear actions are printed with the same line clearing as say, unless --quiet.
        gear->setActionReport([&](ControlAction, const std::string& what) {
            std::fprintf(stderr, "%skorvane-cli play: %s\n", statusLine ? "\r\033[K" : "",
                         what.c_str());
        });
    }
    // The last bar printed as its own line when stderr is no terminal, so each bar is printed
    // once.
    std::int64_t shownBar = 0;
    bool interrupted = false;
    std::size_t faultsShown = 0;
    // Every 0.05 s: interruption first, then new content faults, then keys, then the status; a
    // quit returns before the status is drawn.
    loop.every(0.05, [&] {
        if (Interruption::happened()) {
            interrupted = true;
            loop.quit();
            return;
        }
        // A file that cannot be read plays as silence on its channel; say which, once each.
        if (engine->assets().contentFaultCount() > faultsShown) {
            const auto faults = engine->assets().contentFaults();
            for (; faultsShown < faults.size(); ++faultsShown) {
                const auto& fault = faults[faultsShown];
                std::fprintf(stderr,
                             "%skorvane-cli play: cannot play %s: %s; playing on without it\n",
                             statusLine ? "\r\033[K" : "", printable(fault.path.string()).c_str(),
                             fault.cause.c_str());
            }
        }
        // Every key pressed since the last tick is read, not just one.
        while (const auto key = terminal.key()) {
            if (*key == 'q' || *key == 'Q') {
                loop.quit();
                return;
            }
            if (*key == ' ') {
                // Space toggles: pausedByUser records whether it was playing, so a resume clears
                // it again.
                pausedByUser = engine->isPlaying();
                if (pausedByUser) {
                    engine->pause();
                } else {
                    engine->play();
                }
            }
        }
        // Quiet still handles keys and interruptions; only the status output is skipped.
        if (quiet) return;
        const double position = engine->beatIndex();
        const auto beat = static_cast<std::int64_t>(position);
        // With 4 beats per bar, a position of 9.7 is beat 9, shown as bar 3, beat 2.
        const std::int64_t bar = beat / beatsPerBar + 1;
        if (statusLine) {
            const KVAudioEngine::Status status = engine->status();
            // A lost output is shown before a count-in, and a count-in before the paused or
            // stopped state.
            std::fprintf(stderr, "\r%s  bar %lld  beat %lld   ",
                         engine->isOutputLost()                    ? "waiting "
                         : engine->isCounting()                    ? "count-in"
                         : status == KVAudioEngine::kStatusPaused  ? "paused  "
                         : status == KVAudioEngine::kStatusStopped ? "stopped "
                                                                   : "playing ",
                         static_cast<long long>(bar),
                         static_cast<long long>(beat % beatsPerBar + 1));
            std::fflush(stderr);
        } else if (engine->isPlaying() && !engine->isCounting() && bar != shownBar &&
                   position > 0.0) {
            // At 0 the engine is between blocks: before its first step, or after the last.
            shownBar = bar;
            context.err << "korvane-cli play: bar " << bar << " of " << bars << std::endl;
        }
    });
    // When following the JACK transport nothing here starts playback; otherwise play is queued to
    // run once the loop turns.
    if (options.transport != JackSyncPorts::Transport::Follow) {
        loop.async([&engine] { engine->play(); });
    }
    // Returns only after loop.quit(): q, an interruption, the end of playback, or a lost output
    // with no terminal.
    loop.run();
    // The observers are removed before teardown, and the gear link goes before the engine it was
    // attached to.
    notifications.removeObserver(engine.get());
    gear.reset();
    engine->stop(true, false);
    // Ends the status line so the shell prompt starts on a line of its own.
    if (statusLine && !quiet) std::fprintf(stderr, "\n");
    const KVAudioEngine::PlaybackFaults faults = engine->playbackFaults();
    if (faults.any()) {
        context.err << "korvane-cli play: playback faults: " << faults.starvedFrames
                    << " frames starved (" << faults.lateBlocks << " late blocks), " << faults.xruns
                    << " device xruns, " << faults.startFailures << " start failures\n";
    }
    // Read before closeEngine, since the engine is gone afterwards.
    const bool contentFaults = engine->assets().contentFaultCount() > 0;
    closeEngine();
    // An interruption is reported as such even when faults occurred as well.
    if (interrupted) return CommandResult::kInterrupted;
    // What was heard was not the track as written: a script must not take it for a clean run.
    return faults.any() || contentFaults || outputWentAway ? CommandResult::kFailure
                                                           : CommandResult::kSuccess;
}

}  // namespace

// The command's name, usage line and help text, with run as its entry point.
Command playCommand() {
    return Command{"play", "play DOC.kvd|DEMO [options]",
                   "play a track through the sound card (space pauses, q quits)", &run};
}

}  // namespace korvane::cli
