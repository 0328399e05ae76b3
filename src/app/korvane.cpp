// korvane: the touch application. Hands its files to the instance running in this session when
// there is one, otherwise builds the core and the shell and runs the Qt event loop.
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocalSocket>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/KVAudioEngine.h"
#include "engine/VXAudioService.h"
#include "gear/GearSession.h"
#include "platform/StorageRoots.h"
#include "platform/audio/graph/AudioBackendFactory.h"
#include "service/VXBackingTrackService.h"
#include "shell/CrashHandler.h"
#include "shell/KorvaneCore.h"
#include "shell/QuitSaver.h"
#include "shell/SingleInstance.h"
#include "shell/VXAppDelegate.h"
#include "ui/base/LayoutEngine.h"
#include "ui/base/QtRunLoop.h"
#include "ui/base/VXAnimator.h"
#include "ui/base/VXFonts.h"
#include "ui/base/VXNotificationView.h"
#include "ui/editor/VXTrackEditorViewController.h"

namespace {

using namespace korvane;

struct Arguments {
    StorageRoots roots = StorageRoots::fromEnvironment();
    DeviceIdiom idiom = DeviceIdiom::Tablet;
    AudioBackendFactory::Kind backend = AudioBackendFactory::Kind::PortAudio;
    QStringList files;
    // Playing with other gear, for this run only; the stored settings otherwise.
    bool gearGiven = false;
    bool clock = false;
    bool clockCountIn = false;
    JackSyncPorts::Transport transport = JackSyncPorts::Transport::None;
    bool control = false;
};

void printUsage(std::ostream& out) {
    out << "Usage: korvane [options] [TRACK.kvd ...]\n\n"
           "Options:\n"
           "  --idiom tablet|phone            design screen (default tablet)\n"
           "  --backend portaudio|jack|null   audio output (default portaudio)\n"
           "  --resources DIR, --library DIR, --documents DIR, --temp DIR, --config DIR\n"
           "                                  storage folders, as for korvane-cli\n"
           "  --clock                         JACK: MIDI beat clock on Korvane:clock_out\n"
           "  --clock-count-in                JACK: the clock starts with the count-in\n"
           "  --transport master|follow       JACK: lead the transport, or follow it\n"
           "  --control                       JACK: foot switch or pads on Korvane:control_in\n"
           "                                  (these four replace the stored settings for\n"
           "                                  this run; More > Play with other gear)\n"
           "  --help                          show this text\n\n"
           "Keys: Space play/pause, Home rewind, T tap tempo, Ctrl+N new, Ctrl+O open,\n"
           "Ctrl+S save, E edit mode, M mixer, F1 help, F11 full screen.\n";
}

// Parses everything but Qt's own options; nothing with a message on bad input.
std::optional<Arguments> parse(int argc, char** argv, int* exitCode) {
    Arguments parsed;
    std::vector<std::string> args(argv + 1, argv + argc);
    if (auto error = parsed.roots.applyOptions(args)) {
        std::cerr << "korvane: " << *error << "\n";
        *exitCode = 2;
        return std::nullopt;
    }
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            printUsage(std::cout);
            *exitCode = 0;
            return std::nullopt;
        }
        if (arg == "--idiom" && i + 1 < args.size()) {
            const std::string& idiom = args[++i];
            if (idiom != "tablet" && idiom != "phone") {
                std::cerr << "korvane: --idiom is tablet or phone\n";
                *exitCode = 2;
                return std::nullopt;
            }
            parsed.idiom = idiom == "phone" ? DeviceIdiom::Phone : DeviceIdiom::Tablet;
        } else if (arg == "--backend" && i + 1 < args.size()) {
            const auto kind = AudioBackendFactory::kindNamed(args[++i]);
            if (!kind || *kind == AudioBackendFactory::Kind::Offline) {
                std::cerr << "korvane: --backend is portaudio, jack or null\n";
                *exitCode = 2;
                return std::nullopt;
            }
            parsed.backend = *kind;
        } else if (arg == "--clock" || arg == "--clock-count-in" || arg == "--control") {
            parsed.gearGiven = true;
            if (arg == "--clock") parsed.clock = true;
            if (arg == "--clock-count-in") parsed.clockCountIn = true;
            if (arg == "--control") parsed.control = true;
        } else if (arg == "--transport" && i + 1 < args.size()) {
            const auto transport = GearSettings::transportNamed(args[++i]);
            if (!transport || *transport == JackSyncPorts::Transport::None) {
                std::cerr << "korvane: --transport is master or follow\n";
                *exitCode = 2;
                return std::nullopt;
            }
            parsed.gearGiven = true;
            parsed.transport = *transport;
        } else if (arg.rfind("-", 0) == 0) {
            // Qt's own options (-platform, -style, …) are left to QApplication.
            continue;
        } else {
            parsed.files << QFileInfo(QString::fromStdString(arg)).absoluteFilePath();
        }
    }
    if (parsed.gearGiven && parsed.backend != AudioBackendFactory::Kind::Jack) {
        std::cerr << "korvane: --clock, --transport and --control need --backend jack\n";
        *exitCode = 2;
        return std::nullopt;
    }
    return parsed;
}

// Hands the files to the Korvane running in this session on the same library folder and says
// so on stderr; true when one took them.
bool handedToRunningInstance(const QString& name, const QStringList& files) {
    {
        QLocalSocket probe;
        probe.connectToServer(name);
        if (!probe.waitForConnected(300)) return false;
        probe.disconnectFromServer();
    }
    if (!SingleInstance(name).forward(files)) {
        std::cerr << "korvane: the running Korvane did not answer; starting another\n";
        return false;
    }
    for (const QString& file : files)
        std::cerr << SingleInstance::handedOverLine(file).toStdString() << "\n";
    if (files.isEmpty()) std::cerr << "korvane: Korvane is already running; its window is raised\n";
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    int exitCode = 0;
    std::optional<Arguments> arguments = parse(argc, argv, &exitCode);
    if (!arguments) return exitCode;
    LayoutEngine::setIdiom(arguments->idiom);
    // The window scales the stage itself; a fractional screen ratio is kept as it is.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QGuiApplication::setApplicationName(QStringLiteral("korvane"));
    QGuiApplication::setDesktopFileName(QStringLiteral("korvane"));
    QApplication app(argc, argv);
    // The library folder names the instance; it exists first so its name never changes.
    arguments->roots.createWritableFolders();
    const QString instanceName =
        SingleInstance::defaultName(QString::fromStdString(arguments->roots.library.string()));
    if (handedToRunningInstance(instanceName, arguments->files)) return 0;
    QApplication::setApplicationDisplayName(QStringLiteral("Korvane"));
    VXFonts::registerFonts();
    VXAnimator::setDurationScale(1.0);

    QtRunLoop loop;
    KorvaneCore core(loop, {.roots = arguments->roots, .backend = arguments->backend});
    CrashHandler::install(CrashHandler::defaultLogFile(), &core.analytics());
    // The sound players (auditions of styles, recordings and renderings) play on the same kind
    // of output as the engine.
    VXAudioService::install(std::make_unique<VXAudioService>(VXAudioService::Collaborators{
        .mainLoop = loop, .resources = arguments->roots.resources, .backend = arguments->backend}));

    GearSession gear(core.engine(), core.service().session(), core.loop(), core.settings());
    // A tempo tapped on a foot switch is the session's, so it is saved with the track.
    gear.setSpeedSetter([&core](double speed) { core.service().setSpeedFactor(speed); });
    std::optional<GearSettings> gearChoices;
    if (arguments->gearGiven) {
        gearChoices = GearSettings::load(core.settings());
        gearChoices->clock = arguments->clock;
        gearChoices->clockCountIn = arguments->clockCountIn;
        gearChoices->transport = arguments->transport;
        gearChoices->control = arguments->control;
    }
    if (const std::string whyNot = gear.start(gearChoices); !whyNot.empty()) {
        std::cerr << "korvane: not playing with other gear: " << whyNot << "\n";
    }
    GearService::install(&gear);
    gear.setActionReport([](ControlAction, const std::string& what) {
        // Each single tap is no news; the tempo it leads to is.
        if (what.rfind("tap ", 0) != 0)
            VXNotificationView::showMessage(QString::fromStdString(what));
    });

    SingleInstance instance(instanceName);
    instance.listen();

    VXAppDelegate delegate(core, [&core, &sinceStart] {
        auto* editor = new VXTrackEditorViewController({.service = core.service(),
                                                        .engine = core.engine(),
                                                        .loop = core.loop(),
                                                        .notifications = core.notifications(),
                                                        .analytics = &core.analytics(),
                                                        .settings = &core.settings()});
        QObject::connect(editor, &VXViewController::appeared, editor, [&sinceStart] {
            static bool once = false;
            if (once) return;
            once = true;
            std::cerr << "korvane: editor shown after " << sinceStart.elapsed() << " ms\n";
        });
        return editor;
    });
    QObject::connect(&instance, &SingleInstance::filesReceived, &delegate,
                     [&delegate](const QStringList& files) {
                         for (const QString& file : files) {
                             std::cerr << "korvane: handed over " << file.toStdString() << "\n";
                             delegate.openURL(file);
                         }
                         if (files.isEmpty()) delegate.openURL(QString());
                     });
    // Every change the screen showed survives quitting, the session's end and a terminating
    // signal, not only the next 30-second autosave.
    QuitSaver quitSaver(
        [&core] {
            // Before start-up has restored a track there is nothing to keep.
            return !core.service().session().track() || core.service().autosave();
        },
        [] { QApplication::quit(); });
    if (!quitSaver.installSignalHandlers())
        std::cerr << "korvane: cannot catch SIGTERM, SIGHUP and SIGINT to save before ending\n";

    delegate.didFinishLaunching();
    for (const QString& file : arguments->files) delegate.openURL(file);
    const int result = QApplication::exec();
    // Ended by a signal: say so in the exit status, as a shell expects.
    if (quitSaver.endingSignal() != 0) return 128 + quitSaver.endingSignal();
    return result;
}
