/*
 * Builds a live screen stack for library tests: a KorvaneCore on a virtual-time loop with a Null
 * audio back end and storage in a scratch folder, plus a separate VXAudioService for the browser's
 * sound players. A stage view holds a navigation controller rooted at the track editor. The
 * constructor sets the idiom first, since the stage's frame comes from the idiom's screen size. It
 * then shows the stage, initialises data and opens a new track in the requested style. Tests call
 * openBrowser to push the genre selector, panelOf to find and scroll to a style's cell, and click
 * to send mouse clicks through the top-level window. URLs the screens ask to open are only
 * recorded in `opened`.
 */
#pragma once

#include <QApplication>
#include <QTest>
#include <filesystem>
#include <memory>

#include "engine/KVAudioEngine.h"
#include "engine/VXAudioService.h"
#include "model/VXGenre.h"
#include "model/VXStyle.h"
#include "platform/VirtualTimeRunLoop.h"
#include "service/VXBackingTrackService.h"
#include "shell/KorvaneCore.h"
#include "support/ScratchFolder.h"
#include "ui/base/LayoutEngine.h"
#include "ui/base/VXButton.h"
#include "ui/base/VXNavigationController.h"
#include "ui/base/VXNotificationView.h"
#include "ui/base/VXView.h"
#include "ui/editor/VXTrackEditorViewController.h"
#include "ui/library/StylePanelScrollView.h"
#include "ui/library/VXGenreSelectorViewController.h"
#include "ui/library/VXStyleViewCell.h"

namespace korvane::test {

// The track editor at the bottom of a real screen stack on the real core (shipped content, Null
// audio back end, virtual-time main loop), with the genre browser pushed over it in a chosen
// style. Animations are instant. `resources` may point at a copy of the pack.
struct LibraryRig {
    // The scratch folder is declared first, so it is destroyed after everything that writes into
    // it: documents, temp, config and the analytics file.
    ScratchFolder scratch;
    VirtualTimeRunLoop loop;
    // Held in unique_ptrs so the destructor can free these in a chosen order, not in reverse
    // declaration order.
    std::unique_ptr<KorvaneCore> core;
    std::unique_ptr<VXAudioService> audio;
    std::unique_ptr<VXView> stage;
    // Plain pointers; the destructor's comment has these screens freed together with the stage.
    VXNavigationController* navigation = nullptr;
    VXTrackEditorViewController* editor = nullptr;

    // If no style has this number, the rig keeps whatever track initializeData leaves current.
    explicit LibraryRig(std::uint64_t styleNumber, DeviceIdiom idiom = DeviceIdiom::Tablet,
                        std::filesystem::path resources = KORVANE_TEST_RESOURCES_DIR) {
        // The idiom is set before anything reads LayoutEngine::screenSize(), and the destructor
        // puts it back to Tablet.
        LayoutEngine::setIdiom(idiom);
        StorageRoots roots;
        roots.resources = resources;
        roots.library = KORVANE_TEST_LIBRARY_DIR;
        roots.documents = scratch / "documents";
        roots.temp = scratch / "temp";
        roots.config = scratch / "config";
        // The core gets per-rig documents, temp and config folders, while the library and
        // resources come from the test directories or the given pack copy.
        core = std::make_unique<KorvaneCore>(
            loop, KorvaneCore::Options{.roots = roots,
                                       .backend = AudioBackendFactory::Kind::Null,
                                       .analyticsFile = scratch / "analytics.jsonl"});
        audio = std::make_unique<VXAudioService>(
            VXAudioService::Collaborators{.mainLoop = loop,
                                          .resources = roots.resources,
                                          .backend = AudioBackendFactory::Kind::Null});
        stage = std::make_unique<VXView>();
        stage->setFrame(QRectF(QPointF(), LayoutEngine::screenSize()));
        stage->setBackgroundColor(QColor(0x0e, 0x11, 0x16));
        // This is installed on the same loop and removed in the destructor after the stage is
        // gone.
        VXNotificationView::install(loop);
        editor = new VXTrackEditorViewController(
            {.service = core->service(),
             .engine = core->engine(),
             .loop = loop,
             .notifications = core->notifications(),
             .analytics = &core->analytics(),
             .settings = &core->settings(),
             .openUrl = [this](const QUrl& url) { opened.push_back(url); }});
        navigation = new VXNavigationController(stage.get(), editor);
        stage->show();
        // If the window is not exposed, this only warns, and the test goes on.
        if (!QTest::qWaitForWindowExposed(stage.get())) qWarning("stage not exposed");
        editor->viewDidAppear();
        // Data is initialised only after the editor has appeared; then the chosen style is made
        // current and neoTrack is called.
        core->service().initializeData();
        if (const VXStyle* style =
                core->service().styleByNumber(static_cast<std::int64_t>(styleNumber))) {
            core->service().setCurrentStyle(style);
            core->service().neoTrack();
        }
        // Drains the work queued by the steps above, so tests start from a settled state.
        loop.runUntilIdle();
    }

    ~LibraryRig() {
        // The engine is stopped, and one virtual second is advanced so callbacks queued by the
        // stop run while the screens still exist.
        core->engine().stop(true, false);
        loop.advance(1.0);
        // The stage goes first, then the notification view, the audio service and the core, since
        // the screens use the core's services.
        stage.reset();  // the screens with it
        VXNotificationView::uninstall();
        audio.reset();
        core.reset();
        // Restores the default idiom so the next test does not inherit a phone layout.
        LayoutEngine::setIdiom(DeviceIdiom::Tablet);
    }

    // Pushes the browser as the editor's genre button does, with this rig's sound players.
    VXGenreSelectorViewController* openBrowser() {
        auto* browser = new VXGenreSelectorViewController(
            {.service = core->service(),
             .engine = core->engine(),
             .notifications = core->notifications(),
             .analytics = &core->analytics(),
             .settings = &core->settings(),
             .openUrl = [this](const QUrl& url) { opened.push_back(url); },
             .audio = audio.get()});
        // With the editor as delegate, a choice made in the browser reaches the editor.
        browser->setDelegate(editor);
        navigation->pushFadeViewController(browser);
        loop.runUntilIdle();
        // Loop work is drained first, then Qt's own pending events, so the pushed screen is laid
        // out before it is returned.
        QCoreApplication::processEvents();
        return browser;
    }

    VXViewController* top() const { return navigation->topViewController(); }

    const VXStyle* style(std::uint64_t number) {
        return core->service().styleByNumber(static_cast<std::int64_t>(number));
    }

    // The panel of a style in the browser, brought into view; selects its sub-genre first.
    static VXStyleViewCell* panelOf(VXGenreSelectorViewController& browser, const VXStyle* style) {
        // The sub-genre is switched only when it differs, so styleCells() lists the cells of the
        // style's sub-genre.
        if (browser.selectedSubGenre() != &style->genre()) browser.selectSubGenre(&style->genre());
        for (VXStyleViewCell* cell : browser.styleCells()) {
            if (cell->style() != style) continue;
            StylePanelScrollView* scroll = browser.genreDetailTableView();
            // The cell's frame top is in viewport terms, so adding the scroll offset gives its
            // position in the content: a top of 120 at offset 300 gives 420. The cell is then
            // scrolled to visible without animation.
            const double top = cell->frame().top() + scroll->contentOffset();
            scroll->scrollToVisible(top, top + cell->height(), false);
            return cell;
        }
        // Null when no cell in the selected sub-genre shows this style.
        return nullptr;
    }

    std::vector<QUrl> opened;
};

// The click goes to the top-level window's QWindow, at the point mapped into window coordinates,
// so it passes through normal window event dispatch.
inline void click(QWidget* widget, QPoint at) {
    QWidget* window = widget->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window, at));
}

// Clicks the widget at its centre.
inline void click(QWidget* widget) { click(widget, widget->rect().center()); }

}  // namespace korvane::test
