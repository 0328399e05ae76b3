// The window resized by the user: the whole application (splash, track editor on a restored
// demo, timeline) on the offscreen platform, the window stepped through the sizes a drag or a
// tiling passes through: from the resize to the painted frame (new scale, backdrop, artwork
// re-rendered at the new pixel ratio: what a user waits for), against a repaint at a settled
// size. Figures only; nothing here fails on time.
// Run with QT_QPA_PLATFORM=offscreen when there is no display.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <filesystem>
#include <memory>

#include "shell/KorvaneCore.h"
#include "shell/StageWindow.h"
#include "shell/VXAppDelegate.h"
#include "ui/base/LayoutEngine.h"
#include "ui/base/QtRunLoop.h"
#include "ui/base/VXAnimator.h"
#include "ui/base/VXFonts.h"
#include "ui/base/VXImageCache.h"
#include "ui/editor/VXTrackEditorViewController.h"

namespace korvane {
namespace {

struct RunningApp {
    QTemporaryDir scratch;
    QtRunLoop loop;
    std::unique_ptr<KorvaneCore> core;
    std::unique_ptr<VXAppDelegate> delegate;
    VXTrackEditorViewController* editor = nullptr;

    RunningApp() {
        LayoutEngine::setIdiom(DeviceIdiom::Tablet);
        VXAnimator::setDurationScale(0.0);
        VXFonts::registerFonts();
        const std::filesystem::path root = scratch.path().toStdString();
        StorageRoots roots;
        roots.resources = KORVANE_BENCH_RESOURCES_DIR;
        roots.library = root / "library";
        roots.documents = root / "documents";
        roots.temp = root / "temp";
        roots.config = root / "config";
        std::filesystem::create_directories(roots.library / "Autosave");
        std::filesystem::copy_file(roots.resources / "Rock-1a.kvd",
                                   roots.library / "Autosave" / "AutoSaved.kvd");
        core = std::make_unique<KorvaneCore>(
            loop, KorvaneCore::Options{.roots = roots,
                                       .backend = AudioBackendFactory::Kind::Null,
                                       .analyticsFile = root / "analytics.jsonl"});
        delegate = std::make_unique<VXAppDelegate>(*core, [this] {
            editor = new VXTrackEditorViewController({.service = core->service(),
                                                      .engine = core->engine(),
                                                      .loop = core->loop(),
                                                      .notifications = core->notifications()});
            return editor;
        });
        delegate->didFinishLaunching();
        while (editor == nullptr) QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
};

// Made on first use, gone before the QApplication.
std::unique_ptr<RunningApp>& running() {
    static std::unique_ptr<RunningApp> app;
    return app;
}

RunningApp& app() {
    if (!running()) running() = std::make_unique<RunningApp>();
    return *running();
}

// A drag from a small window to a large one and back, and the sizes tiling picks.
const QSize kSizes[] = {{800, 600},   {860, 640},  {960, 700},   {1024, 768},
                        {1280, 1000}, {1600, 900}, {1920, 1080}, {960, 1080}};

// Resized and shown: the resize handled, the artwork re-rendered and the window painted.
void BM_StageResizeToPaintedFrame(benchmark::State& state) {
    StageWindow& window = *app().delegate->window();
    std::size_t i = 0;
    for (auto _ : state) {
        window.resize(kSizes[i++ % std::size(kSizes)]);
        QCoreApplication::processEvents();
        window.viewport()->repaint();
    }
}
BENCHMARK(BM_StageResizeToPaintedFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Wider or narrower at the same height: the scale stays, only the margins and the backdrop
// change (no artwork to re-render).
void BM_StageWidenToPaintedFrame(benchmark::State& state) {
    StageWindow& window = *app().delegate->window();
    const QSize sizes[] = {{1300, 900}, {1500, 900}, {1700, 900}, {1900, 900}};
    std::size_t i = 0;
    for (auto _ : state) {
        window.resize(sizes[i++ % std::size(sizes)]);
        QCoreApplication::processEvents();
        window.viewport()->repaint();
    }
}
BENCHMARK(BM_StageWidenToPaintedFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The window-sized backdrop alone, at full HD.
void BM_BackdropRender(benchmark::State& state) {
    app();
    for (auto _ : state) {
        benchmark::DoNotOptimize(VXImageCache::instance().renderedImage(
            QString::fromLatin1(StageWindow::kBackdropImage), QSize(1920, 1080)));
    }
}
BENCHMARK(BM_BackdropRender)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The same size again: what a repaint costs once the artwork is rendered (the baseline).
void BM_StagePaintOnly(benchmark::State& state) {
    StageWindow& window = *app().delegate->window();
    window.resize(QSize(1600, 900));
    QCoreApplication::processEvents();
    window.viewport()->repaint();
    for (auto _ : state) window.viewport()->repaint();
}
BENCHMARK(BM_StagePaintOnly)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

std::unique_ptr<RunningApp>& runningApp() { return running(); }

}  // namespace korvane

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    korvane::runningApp().reset();
    return 0;
}
