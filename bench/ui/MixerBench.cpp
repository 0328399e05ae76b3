// The mixer's meter refresh and the key selector's wheel on the offscreen platform, with the
// real core (shipped content, Null back end): GUI-thread time of one meter refresh (five strips
// given new power values and the changed lights painted; also straight from a playing engine)
// and of one frame of a wheel flick (the offset moved and the wheel painted). Figures only;
// nothing here fails on time. Run with QT_QPA_PLATFORM=offscreen when there is no display.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <cmath>
#include <memory>

#include "engine/KVAudioEngine.h"
#include "platform/VirtualTimeRunLoop.h"
#include "service/VXBackingTrackService.h"
#include "shell/KorvaneCore.h"
#include "ui/base/LayoutEngine.h"
#include "ui/base/VXAnimator.h"
#include "ui/base/VXFonts.h"
#include "ui/base/VXNotificationView.h"
#include "ui/editor/VXTrackEditorViewController.h"
#include "ui/keys/VXBlockTypeView.h"
#include "ui/keys/VXInfiniteScrollView.h"
#include "ui/keys/VXKeySelectorViewController.h"
#include "ui/keys/VXKeyVariationView.h"
#include "ui/mixer/MixMeterView.h"
#include "ui/mixer/VXMixSlider.h"
#include "ui/mixer/VXMixerViewController.h"

namespace korvane {
namespace {

struct Stage {
    QDir scratch{QDir::tempPath() + QStringLiteral("/korvane-mixer-bench")};
    VirtualTimeRunLoop loop;
    std::unique_ptr<KorvaneCore> core;
    std::unique_ptr<VXView> stage;
    std::unique_ptr<VXTrackEditorViewController> editor;
    VXMixerViewController* mixer = nullptr;

    Stage() {
        LayoutEngine::setIdiom(DeviceIdiom::Tablet);
        VXAnimator::setDurationScale(0.0);
        VXFonts::registerFonts();
        scratch.removeRecursively();
        const std::filesystem::path root = scratch.absolutePath().toStdString();
        StorageRoots roots;
        roots.resources = KORVANE_RESOURCES_DIR;
        roots.library = root / "library";
        roots.documents = root / "documents";
        roots.temp = root / "temp";
        roots.config = root / "config";
        core = std::make_unique<KorvaneCore>(
            loop, KorvaneCore::Options{.roots = roots,
                                       .backend = AudioBackendFactory::Kind::Null,
                                       .analyticsFile = root / "analytics.jsonl"});
        stage = std::make_unique<VXView>();
        stage->setFrame(QRectF(QPointF(), LayoutEngine::screenSize()));
        VXNotificationView::install(loop);
        editor = std::make_unique<VXTrackEditorViewController>(
            VXTrackEditorViewController::Collaborators{.service = core->service(),
                                                       .engine = core->engine(),
                                                       .loop = loop,
                                                       .notifications = core->notifications()});
        editor->view()->setParent(stage.get());
        stage->show();
        core->service().initializeData();
        core->service().openTrack(std::filesystem::path(KORVANE_RESOURCES_DIR) / "Funk-7a.kvd");
        loop.runUntilIdle();
        QApplication::processEvents();
    }
    void openMixer() {
        if (mixer) return;
        editor->loadMixer();
        mixer = editor->view()->findChild<VXMixerViewController*>();
        QApplication::processEvents();
    }
    void showKeys() {
        if (editor->isEditMode()) return;
        editor->keyboardButtonPressed();
        QApplication::processEvents();
    }
    ~Stage() {
        core->engine().stop(true, false);
        editor.reset();
        VXNotificationView::uninstall();
        stage.reset();
        core.reset();
        scratch.removeRecursively();
    }
};

Stage& stage() {
    static Stage s;
    return s;
}

void paint() { QApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest); }

// Power values that move like drums: every refresh changes the lights of most strips.
double power(int step, int channel) {
    const double phase = step * 0.35 + channel * 1.7;
    return std::abs(std::sin(phase)) * (0.55 + 0.1 * channel) + 0.05;
}

// One frame of a fast flick (1 500 points a second at 60 frames a second) on both wheels.
void BM_WheelFlickFrame(benchmark::State& state) {
    Stage& s = stage();
    s.showKeys();
    VXKeySelectorViewController* keys = s.editor->keySelectorViewController();
    VXInfiniteScrollView* wheels[] = {keys->keyVariationView()->scrollView(),
                                      keys->blockTypeView()->scrollView()};
    for (auto _ : state) {
        for (VXInfiniteScrollView* wheel : wheels)
            wheel->setContentOffset(wheel->contentOffset() + 25.0);
        paint();
    }
    state.counters["visible"] = keys->view()->isVisible() ? 1 : 0;
}
BENCHMARK(BM_WheelFlickFrame)->Unit(benchmark::kMicrosecond);

// The same frame with the whole panel (background, both wheels, captions) painted at once:
// the most a frame can cost.
void BM_WheelFlickFrameWholePanel(benchmark::State& state) {
    Stage& s = stage();
    s.showKeys();
    VXKeySelectorViewController* keys = s.editor->keySelectorViewController();
    VXInfiniteScrollView* wheels[] = {keys->keyVariationView()->scrollView(),
                                      keys->blockTypeView()->scrollView()};
    for (auto _ : state) {
        for (VXInfiniteScrollView* wheel : wheels)
            wheel->setContentOffset(wheel->contentOffset() + 25.0);
        keys->view()->repaint();
    }
    state.counters["visible"] = keys->view()->isVisible() ? 1 : 0;
}
BENCHMARK(BM_WheelFlickFrameWholePanel)->Unit(benchmark::kMicrosecond);

void BM_MeterRefresh(benchmark::State& state) {
    Stage& s = stage();
    s.openMixer();
    int step = 0;
    for (auto _ : state) {
        ++step;
        for (int i = 0; i < VXMixerViewController::kStripCount; ++i)
            s.mixer->slider(i)->setAudioLevel(power(step, i));
        paint();
    }
}
BENCHMARK(BM_MeterRefresh)->Unit(benchmark::kMicrosecond);

// Only what a refresh changes, painted straight away (no window pass): the meters' own cost.
void BM_MeterRefreshMetersOnly(benchmark::State& state) {
    Stage& s = stage();
    s.openMixer();
    int step = 0;
    for (auto _ : state) {
        ++step;
        for (int i = 0; i < VXMixerViewController::kStripCount; ++i) {
            VXMixSlider* strip = s.mixer->slider(i);
            const int before = strip->litLightCount();
            strip->setAudioLevel(power(step, i));
            if (strip->litLightCount() != before) strip->meterView()->repaint();
        }
    }
}
BENCHMARK(BM_MeterRefreshMetersOnly)->Unit(benchmark::kMicrosecond);

// The whole handler of the power notice while a track plays (engine read included).
void BM_MeterRefreshFromPlayingEngine(benchmark::State& state) {
    Stage& s = stage();
    s.openMixer();
    s.core->service().play();
    s.loop.advance(0.3);
    for (auto _ : state) {
        s.mixer->updateSliderData();
        paint();
    }
    state.counters["playing"] = s.core->engine().isPlaying() ? 1 : 0;
    s.core->service().stop();
    s.loop.runUntilIdle();
}
BENCHMARK(BM_MeterRefreshFromPlayingEngine)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvane

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
