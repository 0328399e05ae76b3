#include "cli/PlayCommand.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

#include "cli/CommandErrors.h"
#include "cli/Interruption.h"
#include "cli/LoadedDocument.h"
#include "cli/TerminalText.h"
#include "engine/KVAudioEngine.h"
#include "model/NotificationNames.h"
#include "platform/NotificationCenter.h"
#include "platform/ThreadRunLoop.h"
#include "platform/UserSettings.h"

namespace korvane::cli {
namespace {

// Key presses one at a time without echo while it lives; the terminal as it was afterwards.
class RawTerminal {
  public:
    RawTerminal() {
        if (::isatty(STDIN_FILENO) != 1 || ::tcgetattr(STDIN_FILENO, &m_saved) != 0) return;
        termios raw = m_saved;
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        m_active = ::tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
    }
    ~RawTerminal() {
        if (m_active) ::tcsetattr(STDIN_FILENO, TCSANOW, &m_saved);
    }
    RawTerminal(const RawTerminal&) = delete;
    RawTerminal& operator=(const RawTerminal&) = delete;
    bool active() const { return m_active; }
    // The next key pressed, if any.
    std::optional<char> key() const {
        pollfd in{STDIN_FILENO, POLLIN, 0};
        char c = 0;
        if (::poll(&in, 1, 0) == 1 && ::read(STDIN_FILENO, &c, 1) == 1) return c;
        return std::nullopt;
    }

  private:
    termios m_saved{};
    bool m_active = false;
};

CommandResult run(const CommandContext& context, const std::vector<std::string>& args) {
    std::optional<std::string> document;
    AudioBackendFactory::Kind backend = AudioBackendFactory::Kind::PortAudio;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--backend") {
            const auto kind =
                i + 1 < args.size() ? AudioBackendFactory::kindNamed(args[++i]) : std::nullopt;
            if (!kind || *kind == AudioBackendFactory::Kind::Offline) {
                return complain(context, "play", "--backend is portaudio, jack or null",
                                CommandResult::kBadUsage);
            }
            backend = *kind;
        } else if (auto complaint = takeDocumentArgument(arg, document)) {
            return complain(context, "play", *complaint, CommandResult::kBadUsage);
        }
    }
    if (!document) return complain(context, "play", "no document given", CommandResult::kBadUsage);
    std::optional<LoadedDocument> loaded = LoadedDocument::load(context, "play", *document);
    if (!loaded) return CommandResult::kBadInput;

    context.roots.createWritableFolders();
    ThreadRunLoop loop;
    NotificationCenter notifications;
    notifications.setMainRunLoop(&loop);
    UserSettings settings(context.roots.config);
    KVAudioEngine::Collaborators collaborators{
        .mainLoop = loop,
        .layout = loaded->catalogue->layout(),
        .notifications = notifications,
        .settings = &settings,
        .backend = backend,
    };
    collaborators.backendOptions.log = [&context](const std::string& line) {
        context.err << "korvane-cli play: " << line << "\n";
    };
    KVAudioEngine engine(std::move(collaborators));
    // The order a document's values are applied in: style, track, speed, loop markers.
    engine.setCurrentStyle(loaded->style);
    engine.setCurrentTrack(loaded->track);
    engine.setSpeedFactor(loaded->speedFactor);
    RawTerminal terminal;
    if (loaded->loopMarkers && terminal.active()) {
        engine.setLoopStartBarNumber(loaded->loopMarkers->startBar);
        if (loaded->loopMarkers->endBar != 0)
            engine.setLoopEndBarNumber(loaded->loopMarkers->endBar);
    } else if (!terminal.active()) {
        // Nobody to press q: once through, then stop.
        engine.setLoopStartBarNumber(-1);
        engine.setLoopEndBarNumber(-1);
    }

    bool pausedByUser = false;
    notifications.addObserver(
        &engine, kPlaybackStoppedNotification,
        [&](const Notification&) {
            if (!pausedByUser) loop.quit();
        },
        &engine);
    const std::int64_t beatsPerBar = std::max<std::int64_t>(engine.beatsPerBar(), 1);
    bool interrupted = false;
    std::size_t faultsShown = 0;
    loop.every(0.05, [&] {
        if (Interruption::happened()) {
            interrupted = true;
            loop.quit();
            return;
        }
        // A file that cannot be read plays as silence on its channel; say which, once each.
        if (engine.assets().contentFaultCount() > faultsShown) {
            const auto faults = engine.assets().contentFaults();
            for (; faultsShown < faults.size(); ++faultsShown) {
                const auto& fault = faults[faultsShown];
                std::fprintf(
                    stderr, "\r\033[Kkorvane-cli play: cannot play %s: %s; playing on without it\n",
                    printable(fault.path.string()).c_str(), fault.cause.c_str());
            }
        }
        while (const auto key = terminal.key()) {
            if (*key == 'q' || *key == 'Q') {
                loop.quit();
                return;
            }
            if (*key == ' ') {
                pausedByUser = engine.isPlaying();
                if (pausedByUser) {
                    engine.pause();
                } else {
                    engine.play();
                }
            }
        }
        const auto beat = static_cast<std::int64_t>(engine.beatIndex());
        std::fprintf(stderr, "\r%s  bar %lld  beat %lld   ", pausedByUser ? "paused " : "playing",
                     static_cast<long long>(beat / beatsPerBar + 1),
                     static_cast<long long>(beat % beatsPerBar + 1));
        std::fflush(stderr);
    });
    loop.async([&engine] { engine.play(); });
    loop.run();
    notifications.removeObserver(&engine);
    engine.stop(true, false);
    std::fprintf(stderr, "\n");
    if (const KVAudioEngine::PlaybackFaults faults = engine.playbackFaults(); faults.any()) {
        context.err << "korvane-cli play: playback faults: " << faults.starvedFrames
                    << " frames starved (" << faults.lateBlocks << " late blocks), " << faults.xruns
                    << " device xruns, " << faults.startFailures << " start failures\n";
    }
    return interrupted ? CommandResult::kInterrupted : CommandResult::kSuccess;
}

}  // namespace

Command playCommand() {
    return Command{"play", "play DOC.kvd [--backend portaudio|jack|null]",
                   "play a document's track through the sound card (space pauses, q quits)", &run};
}

}  // namespace korvane::cli
