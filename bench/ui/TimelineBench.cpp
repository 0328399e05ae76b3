// The timeline with a 360-bar track of mixed blocks (the builder's limit) on the offscreen
// platform: opening the track (rebuilding the views on a track change and painting them),
// one scroll frame (offset moved and what changed painted), and one play-head update (the
// engine's beat position followed, with and without painting). Figures only; nothing here
// fails on time. Run with QT_QPA_PLATFORM=offscreen when there is no display.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>

#include "BenchContent.h"
#include "engine/KVAudioEngine.h"
#include "model/NotificationNames.h"
#include "model/VXTrack.h"
#include "model/VXTrackItem.h"
#include "platform/NotificationCenter.h"
#include "platform/VirtualTimeRunLoop.h"
#include "service/VXBackingTrackService.h"
#include "ui/base/LayoutEngine.h"
#include "ui/base/VXAnimator.h"
#include "ui/base/VXFonts.h"
#include "ui/timeline/VXTrackContentViewController.h"
#include "ui/timeline/VXTrackContentViewControllerDelegate.h"
#include "ui/timeline/VXTrackScrollView.h"

namespace korvane {
namespace {

using bench::benchContent;

// 360 bars of 4 beats: grooves of 8 beats, fills, half blocks, spacers and an ending.
std::shared_ptr<VXTrack> trackOf360Bars() {
    // Lays down 1440 beats (360 bars of 4) in an eight-step cycle worth 52 beats: five 8-beat
    // blocks, with step 3 given type 1 to 3 from n % 3, then a 4-beat, a 2-beat type 5 and a
    // 6-beat block. Twenty-seven cycles reach 1404 beats and four more 8-beat blocks reach exactly
    // 1436, so the loop stops after 220 blocks and the 4-beat type 4 ending makes 221 items and
    // 1440 beats.
    auto track = std::make_shared<VXTrack>();
    std::vector<std::shared_ptr<VXTrackItem>> items;
    std::uint32_t beats = 0;
    int n = 0;
    while (beats < 1440 - 4) {
        const int pattern = n++ % 8;
        int type = 0;
        std::uint32_t length = 8;
        // n has already been advanced here, so the type follows the next index, not the pattern.
        if (pattern == 3) type = 1 + (n % 3);
        if (pattern == 5) length = 4;
        if (pattern == 6) {
            type = 5;
            length = 2;
        }
        if (pattern == 7) length = 6;
        // Keeps the running sum from passing 1436, leaving exactly four beats for the ending.
        if (beats + length > 1440 - 4) length = 1440 - 4 - beats;
        items.push_back(std::make_shared<VXTrackItem>(n % 3, n % 3, type, length));
        beats += length;
    }
    items.push_back(std::make_shared<VXTrackItem>(0, 0, 4, 4));
    track->setTrackItems(std::move(items));
    return track;
}

// Answers yes to every edit request and ignores selection callbacks, so the timeline behaves as
// under an editor in edit mode with no editor behind it.
struct EditorInEditMode : VXTrackContentViewControllerDelegate {
    void selectedTrackItemDidChange(const std::shared_ptr<VXTrackItem>&) override {}
    void selectedTrackItemDidUpdate(const std::shared_ptr<VXTrackItem>&) override {}
    bool canEditTrackItem(const std::shared_ptr<VXTrackItem>&) override { return true; }
    void jumpToTrackItem(const std::shared_ptr<VXTrackItem>&) override {}
    void hasBecomeFirstResponder() override {}
};

struct Stage {
    VirtualTimeRunLoop loop;
    std::unique_ptr<KVAudioEngine> engine;
    std::unique_ptr<VXBackingTrackService> service;
    EditorInEditMode editor;
    std::unique_ptr<VXTrackContentViewController> timeline;

    Stage() {
        auto& content = benchContent();
        LayoutEngine::setIdiom(DeviceIdiom::Tablet);
        VXAnimator::setDurationScale(0.0);
        VXFonts::registerFonts();
        // The Offline back end renders without a device and drives the virtual run loop's clock
        // through offlineClock, so engine time and loop time stay together.
        engine = std::make_unique<KVAudioEngine>(KVAudioEngine::Collaborators{
            .mainLoop = loop,
            .layout = content.catalogue.layout(),
            .notifications = NotificationCenter::defaultCenter(),
            .backend = AudioBackendFactory::Kind::Offline,
            .offlineClock = [this](double seconds) { loop.advanceTo(seconds); },
        });
        engine->setCurrentStyle(&content.style);
        engine->setCurrentTrack(trackOf360Bars());
        service = std::make_unique<VXBackingTrackService>(VXBackingTrackService::Collaborators{
            .engine = *engine,
            .mainLoop = loop,
            .roots = content.roots,
            .notifications = NotificationCenter::defaultCenter(),
        });
        // The timeline holds the service and engine it is given, so both must be built before it
        // and outlive it.
        timeline = std::make_unique<VXTrackContentViewController>(
            VXTrackContentViewController::Collaborators{
                .service = *service,
                .engine = *engine,
                .notifications = NotificationCenter::defaultCenter(),
                .mainLoop = loop,
            });
        timeline->setDelegate(&editor);
        timeline->show();
        QApplication::processEvents();
    }
    // Resets run in reverse of construction so the timeline goes before the service and the
    // service before the engine it references.
    ~Stage() {
        timeline.reset();
        service.reset();
        engine.reset();
    }
};

// Built once, on the first benchmark that asks, after main has made the QApplication the views
// need.
Stage& stage() {
    static Stage s;
    return s;
}

void BM_OpenTrack(benchmark::State& state) {
    Stage& s = stage();
    for (auto _ : state) {
        // Building the new track is outside the timing; only the change notice, the rebuild it
        // triggers and the repaint are timed.
        state.PauseTiming();
        s.engine->setCurrentTrack(trackOf360Bars());
        state.ResumeTiming();
        NotificationCenter::defaultCenter().post(kTrackChangedNotification, nullptr);
        s.timeline->repaint();
        state.PauseTiming();
        QApplication::processEvents();  // the views left behind are deleted here
        state.ResumeTiming();
    }
    // Read after the last rebuild, so it shows how many block views the final track produced.
    state.counters["blocks"] = static_cast<double>(s.timeline->trackItemViews().size());
}
BENCHMARK(BM_OpenTrack)->Unit(benchmark::kMillisecond);

void scrollFrame(benchmark::State& state, bool editMode) {
    Stage& s = stage();
    // Edit mode changes the zoom, so the layout is redone before the strip's content width is
    // read.
    s.timeline->setMustZoom(editMode);
    s.timeline->layout();
    VXTrackScrollView* strip = s.timeline->scrollView();
    double offset = 0.0;
    for (auto _ : state) {
        offset += 7.0;
        // Seven points a frame; once the offset would pass the last visible position it starts
        // again from zero, so every frame is a real move.
        if (offset > strip->contentWidth() - strip->width()) offset = 0.0;
        strip->setContentOffset(offset);
        // Qt paints what changed, as it does on screen.
        QApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    }
    // Back to the normal zoom so later benchmarks share the stage in its default layout.
    s.timeline->setMustZoom(false);
    s.timeline->layout();
}

void BM_ScrollFrame(benchmark::State& state) { scrollFrame(state, false); }
BENCHMARK(BM_ScrollFrame)->Unit(benchmark::kMicrosecond);

void BM_ScrollFrameEditMode(benchmark::State& state) { scrollFrame(state, true); }
BENCHMARK(BM_ScrollFrameEditMode)->Unit(benchmark::kMicrosecond);

// One 20 ms step of playback at 120 BPM is 0.04 beats.
void playHead(benchmark::State& state, bool paint) {
    Stage& s = stage();
    // Runs between beats 100 and 1400, inside the 1440-beat track, wrapping back to 100.
    double beat = 100.0;
    for (auto _ : state) {
        beat += 0.04;
        if (beat > 1400.0) beat = 100.0;
        s.timeline->beatPositionDidChange(beat);
        // Without painting, only the timeline's own handling of the position is measured.
        if (paint) QApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    }
}

void BM_PlayHeadUpdate(benchmark::State& state) { playHead(state, false); }
BENCHMARK(BM_PlayHeadUpdate)->Unit(benchmark::kMicrosecond);

void BM_PlayHeadUpdatePainted(benchmark::State& state) { playHead(state, true); }
BENCHMARK(BM_PlayHeadUpdatePainted)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvane

int main(int argc, char** argv) {
    // Falls back to the offscreen platform only when no platform is set, so a display can still be
    // chosen from the environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
