/*
 * Stands up a real timeline controller for UI tests: a backing-track service is built on an engine
 * rig's offline content, given the first test style and the track, and the controller is built on
 * that same service with EditorDouble as its delegate. The constructor first sets global layout,
 * animation, font and image-cache state, so each rig resets what an earlier one left. The
 * timeline's notices go into `notices`, and the delegate calls go into EditorDouble's lists. The
 * destructor releases the timeline, then the engine, then the service, in that order.
 */
#pragma once

#include <QMarginsF>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <sstream>
#include <vector>

#include "engine/EngineTestRig.h"
#include "model/GenreCatalogue.h"
#include "model/VXTrack.h"
#include "platform/NotificationCenter.h"
#include "service/VXBackingTrackService.h"
#include "ui/base/LayoutEngine.h"
#include "ui/base/VXAnimator.h"
#include "ui/base/VXFonts.h"
#include "ui/base/VXImageCache.h"
#include "ui/timeline/TimelineTestTrack.h"
#include "ui/timeline/VXTrackContentViewController.h"
#include "ui/timeline/VXTrackContentViewControllerDelegate.h"

namespace korvane::test {

// The track editor as the timeline sees it: edit mode and what it was told.
struct EditorDouble : VXTrackContentViewControllerDelegate {
    // Returned by canEditTrackItem for every item, so one flag switches editing for the whole
    // timeline.
    bool editMode = true;
    std::vector<std::shared_ptr<VXTrackItem>> selections;
    std::vector<std::shared_ptr<VXTrackItem>> jumps;
    int updates = 0;
    int responders = 0;

    void selectedTrackItemDidChange(const std::shared_ptr<VXTrackItem>& item) override {
        selections.push_back(item);
    }
    void selectedTrackItemDidUpdate(const std::shared_ptr<VXTrackItem>&) override { ++updates; }
    bool canEditTrackItem(const std::shared_ptr<VXTrackItem>&) override { return editMode; }
    void jumpToTrackItem(const std::shared_ptr<VXTrackItem>& item) override {
        jumps.push_back(item);
    }
    void hasBecomeFirstResponder() override { ++responders; }
};

// A timeline on a real service and engine (offline back end, test content with a 4/4 style of
// 8-beat blocks), its animations instant, shown on the offscreen platform.
struct TimelineRig {
    explicit TimelineRig(const std::shared_ptr<VXTrack>& track, bool tablet = true) {
        // These are process-wide statics; each rig sets them again rather than relying on an
        // earlier test.
        LayoutEngine::setIdiom(tablet ? DeviceIdiom::Tablet : DeviceIdiom::Phone);
        LayoutEngine::setSafeAreaInsets(QMarginsF());
        LayoutEngine::setNativeScreenHeight(1536.0);
        VXAnimator::setDurationScale(0.0);
        VXFonts::registerFonts();
        VXImageCache::instance().clear();
        engine.content.roots.createWritableFolders();
        service = std::make_unique<VXBackingTrackService>(VXBackingTrackService::Collaborators{
            .engine = *engine.engine,
            .mainLoop = engine.loop,
            .roots = engine.content.roots,
            .notifications = NotificationCenter::defaultCenter(),
            .analytics = nullptr,
            .catalogue = std::make_unique<GenreCatalogue>(engine.content.roots,
                                                          EngineContent::descriptor(), log),
            .log = &log,
        });
        // The style is set before the track, taken by number from the engine content's first
        // style.
        service->setCurrentStyle(service->styleByNumber(engine.content.style(0).number()));
        service->setCurrentTrack(track);
        timeline = std::make_unique<VXTrackContentViewController>(
            VXTrackContentViewController::Collaborators{
                .service = *service,
                .engine = *engine.engine,
                .notifications = NotificationCenter::defaultCenter(),
                .mainLoop = engine.loop,
            });
        // Points to the member editor, which is declared before the timeline and therefore
        // destroyed after it.
        timeline->setDelegate(&editor);
        QObject::connect(timeline.get(), &VXTrackContentViewController::noticeRequested,
                         [this](const QString& text) { notices << text; });
        timeline->show();
        // A failed exposure check records the failure and returns from the constructor early.
        QVERIFY(QTest::qWaitForWindowExposed(timeline.get()));
    }

    explicit TimelineRig(const QString& blocks, bool tablet = true)
        : TimelineRig(trackFromText(blocks), tablet) {}

    // Releases in a fixed order before the members' own destruction: the timeline, then the engine
    // inside the rig, then the service.
    ~TimelineRig() {
        timeline.reset();
        engine.engine.reset();
        service.reset();
    }

    // Reads the service's current track, so it follows any track the service was given later, not
    // only the one passed in.
    std::shared_ptr<VXTrack> track() { return service->currentTrack(); }
    // at() throws for an index past the views the timeline has built.
    VXTrackItemView* view(std::size_t index) { return timeline->trackItemViews().at(index); }
    // Puts the timeline into edit mode as the editor does.
    void enterEditMode() {
        editor.editMode = true;
        timeline->setMustZoom(true);
        timeline->deselectAllTrackItems();
        timeline->layoutAnimated(true);
        timeline->renderBarLabels();
    }
    void leaveEditMode() {
        editor.editMode = false;
        timeline->setMustZoom(false);
        timeline->deselectAllTrackItems();
        timeline->layoutAnimated(true);
        timeline->renderBarLabels();
    }

    EngineRig engine;
    // Passed to the catalogue and the service; declared before the service, so it is constructed
    // first.
    std::ostringstream log;
    std::unique_ptr<VXBackingTrackService> service;
    EditorDouble editor;
    std::unique_ptr<VXTrackContentViewController> timeline;
    QStringList notices;
};

}  // namespace korvane::test
