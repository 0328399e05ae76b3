/*
 * This rig builds the real core with all storage kept inside a scratch folder, and wires the track
 * editor to the core's service, engine, notifications, analytics and settings. The editor's view
 * is placed in a stage sized to the design screen for the chosen idiom. The virtual-time loop is
 * shared by the core, the notification view and the editor. The constructor drains this loop once
 * setup is done, and the destructor stops playback and advances it before releasing everything in
 * a fixed order.
 */
#pragma once

#include <QApplication>
#include <QTest>
#include <filesystem>
#include <memory>

#include "engine/KVAudioEngine.h"
#include "model/VXGenre.h"
#include "model/VXStyle.h"
#include "platform/VirtualTimeRunLoop.h"
#include "service/VXBackingTrackService.h"
#include "shell/KorvaneCore.h"
#include "ui/base/VXNotificationView.h"
#include "support/ScratchFolder.h"
#include "ui/base/LayoutEngine.h"
#include "ui/base/VXView.h"
#include "ui/editor/VXTrackEditorViewController.h"

namespace korvane::test {

// The track editor on the real core (shipped content, Null audio back end) with a
// virtual-time main loop, shown in a design-size stage. Animations are instant.
struct EditorRig {
    // The first members declared are destroyed last, so scratch and loop outlive everything the
    // destructor releases.
    ScratchFolder scratch;
    VirtualTimeRunLoop loop;
    std::unique_ptr<KorvaneCore> core;
    std::unique_ptr<VXView> stage;
    std::unique_ptr<VXTrackEditorViewController> editor;

    // Resources come from the test resource directory; the other roots are subfolders of the
    // scratch folder, so each rig writes only there.
    static StorageRoots rootsIn(const ScratchFolder& scratch) {
        StorageRoots roots;
        roots.resources = KORVANE_TEST_RESOURCES_DIR;
        roots.library = scratch / "library";
        roots.documents = scratch / "documents";
        roots.temp = scratch / "temp";
        roots.config = scratch / "config";
        return roots;
    }

    explicit EditorRig(DeviceIdiom idiom = DeviceIdiom::Tablet,
                       const std::filesystem::path& autosaveFrom = {}) {
        LayoutEngine::setIdiom(idiom);
        const StorageRoots roots = rootsIn(scratch);
        // The autosave file is copied into library/Autosave as AutoSaved.kvd before the core is
        // constructed.
        if (!autosaveFrom.empty()) {
            std::filesystem::create_directories(roots.library / "Autosave");
            std::filesystem::copy_file(autosaveFrom, roots.library / "Autosave" / "AutoSaved.kvd");
        }
        core = std::make_unique<KorvaneCore>(
            loop, KorvaneCore::Options{.roots = roots,
                                       .backend = AudioBackendFactory::Kind::Null,
                                       .analyticsFile = scratch / "analytics.jsonl"});
        stage = std::make_unique<VXView>();
        // The stage is sized from screenSize, so it depends on the idiom set at the top of the
        // constructor.
        stage->setFrame(QRectF(QPointF(), LayoutEngine::screenSize()));
        stage->setBackgroundColor(QColor(0x0e, 0x11, 0x16));
        VXNotificationView::install(loop);
        editor = std::make_unique<VXTrackEditorViewController>(
            VXTrackEditorViewController::Collaborators{.service = core->service(),
                                                       .engine = core->engine(),
                                                       .loop = loop,
                                                       .notifications = core->notifications(),
                                                       .analytics = &core->analytics(),
                                                       .settings = &core->settings()});
        editor->view()->setParent(stage.get());
        editor->view()->show();
        stage->show();
        // This only warns, so an unexposed window does not by itself fail the test.
        if (!QTest::qWaitForWindowExposed(stage.get())) qWarning("stage not exposed");
        editor->viewDidAppear();
        core->service().initializeData();
        // Drains the work queued by appearing and loading data, so every test starts from a
        // settled editor.
        loop.runUntilIdle();
    }

    // Stops the engine and advances one virtual second so pending work runs. The editor goes
    // before the stage that parents its view, and the core goes after the editor that holds its
    // parts.
    ~EditorRig() {
        core->engine().stop(true, false);
        loop.advance(1.0);
        editor.reset();
        VXNotificationView::uninstall();
        stage.reset();
        core.reset();
        LayoutEngine::setIdiom(DeviceIdiom::Tablet);
    }

    static std::filesystem::path demo(const char* name) {
        return std::filesystem::path(KORVANE_TEST_RESOURCES_DIR) / name;
    }

    // A style of the shipped content with this tempo.
    const VXStyle* styleWithBpm(std::uint64_t bpm) {
        // Walks genre, then sub-genre, then style and returns the first style whose tempo matches,
        // or nullptr if none does; the pointer stays owned by the service.
        for (const auto& genre : core->service().genres()) {
            for (const auto& sub : genre->subGenres()) {
                for (const auto& style : sub->styles()) {
                    if (style->bpm() == bpm) return style.get();
                }
            }
        }
        return nullptr;
    }
};

}  // namespace korvane::test
