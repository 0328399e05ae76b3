// The genre browser on the generated content pack, offscreen: opening it on the sub-genre with
// the most styles up to its first painted frame (screen built, panels and pictures loaded, the
// stage grabbed), and how long an audition takes from the tap until its first frames have been
// rendered by the output, with the groove's mix already made ("warm"). The output is the Null
// back end unless KORVANE_BENCH_BACKEND=portaudio; the device's own output latency is reported
// beside it. Figures only; nothing here fails on time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <memory>
#include <thread>

#include "engine/KVAudioEngine.h"
#include "engine/VXAudioService.h"
#include "model/VXGenre.h"
#include "model/VXStyle.h"
#include "platform/VirtualTimeRunLoop.h"
#include "service/VXBackingTrackService.h"
#include "shell/KorvaneCore.h"
#include "ui/base/VXNavigationController.h"
#include "ui/base/LayoutEngine.h"
#include "ui/base/VXAnimator.h"
#include "ui/base/VXFonts.h"
#include "ui/base/VXView.h"
#include "ui/base/VXViewController.h"
#include "ui/library/StyleAudition.h"
#include "ui/library/VXGenreSelectorViewController.h"

namespace korvane {
namespace {

using Clock = std::chrono::steady_clock;

AudioBackendFactory::Kind benchBackend() {
    return qEnvironmentVariable("KORVANE_BENCH_BACKEND") == QLatin1String("portaudio")
               ? AudioBackendFactory::Kind::PortAudio
               : AudioBackendFactory::Kind::Null;
}

struct Rig {
    VirtualTimeRunLoop loop;
    std::filesystem::path scratch = std::filesystem::temp_directory_path() /
                                    ("korvane-browser-bench-" + std::to_string(::getpid()));
    std::unique_ptr<KorvaneCore> core;
    std::unique_ptr<VXAudioService> audio;
    std::unique_ptr<VXView> stage;
    VXNavigationController* navigation = nullptr;
    const VXStyle* largest = nullptr;

    Rig() {
        StorageRoots roots;
        roots.resources = KORVANE_BENCH_RESOURCES_DIR;
        roots.library = KORVANE_BENCH_LIBRARY_DIR;
        roots.documents = scratch / "documents";
        roots.temp = scratch / "temp";
        roots.config = scratch / "config";
        core = std::make_unique<KorvaneCore>(
            loop, KorvaneCore::Options{.roots = roots,
                                       .backend = AudioBackendFactory::Kind::Null,
                                       .analyticsFile = scratch / "analytics.jsonl"});
        audio = std::make_unique<VXAudioService>(VXAudioService::Collaborators{
            .mainLoop = loop, .resources = roots.resources, .backend = benchBackend()});
        stage = std::make_unique<VXView>();
        stage->setFrame(QRectF(QPointF(), LayoutEngine::screenSize()));
        navigation = new VXNavigationController(stage.get(), new VXViewController());
        stage->show();
        core->service().initializeData();
        // The sub-genre with the most styles.
        std::size_t most = 0;
        for (const auto& top : core->service().genres()) {
            for (const auto& sub : top->subGenres()) {
                if (sub->styles().size() > most) {
                    most = sub->styles().size();
                    largest = sub->styles().front().get();
                }
            }
        }
        core->service().setCurrentStyle(largest);
        loop.runUntilIdle();
    }

    ~Rig() {
        stage.reset();
        audio.reset();
        core.reset();
        std::error_code ignored;
        std::filesystem::remove_all(scratch, ignored);
    }

    VXGenreSelectorViewController* open() {
        auto* browser = new VXGenreSelectorViewController({.service = core->service(),
                                                           .engine = core->engine(),
                                                           .notifications = core->notifications(),
                                                           .audio = audio.get()});
        navigation->pushFadeViewController(browser);
        return browser;
    }
};

Rig& rig() {
    static Rig instance;
    return instance;
}

// The first opening in the process also renders the artwork into the image cache.
void BM_OpenBrowserFirstTime(benchmark::State& state) {
    Rig& r = rig();
    for (auto _ : state) {
        const auto start = Clock::now();
        r.open();
        QApplication::processEvents();
        const QPixmap frame = r.stage->grab();
        benchmark::DoNotOptimize(frame.cacheKey());
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        r.navigation->popFadeViewController();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(BM_OpenBrowserFirstTime)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OpenBrowserOnTheLargestSubGenre(benchmark::State& state) {
    Rig& r = rig();
    for (auto _ : state) {
        const auto start = Clock::now();
        auto* browser = r.open();
        QApplication::processEvents();
        const QPixmap frame = r.stage->grab();  // the first frame, painted
        benchmark::DoNotOptimize(frame.cacheKey());
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        state.counters["panels"] = static_cast<double>(browser->styleCells().size());
        r.navigation->popFadeViewController();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(BM_OpenBrowserOnTheLargestSubGenre)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_AuditionStartWithWarmFiles(benchmark::State& state) {
    Rig& r = rig();
    auto* browser = r.open();
    QApplication::processEvents();
    const VXStyle* style = r.largest;
    // Warm: the mix exists and the files are in the page cache.
    browser->auditionButtonPressed(style);
    browser->auditionButtonPressed(style);
    double latency = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        browser->auditionButtonPressed(style);  // the tap
        const auto players = r.audio->playersWithTag(StyleAudition::kTag);
        if (players.empty()) {
            state.SkipWithError("the audition did not start");
            break;
        }
        // Sounding: the output has rendered its first frames of the groove.
        while (players.front()->graph().player(0).playerTime() <= 0 &&
               Clock::now() - start < std::chrono::seconds(2)) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        latency = players.front()->graph().outputLatencySeconds();
        browser->auditionButtonPressed(style);  // stop
    }
    state.counters["device_latency_ms"] = latency * 1000.0;
    r.navigation->popFadeViewController();
    QApplication::processEvents();
}
BENCHMARK(BM_AuditionStartWithWarmFiles)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvane

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    korvane::VXFonts::registerFonts();
    korvane::VXAnimator::setDurationScale(0.0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
