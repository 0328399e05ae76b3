/*
 * Builds the whole shell for one test. Storage roots are subfolders of a ScratchFolder, with
 * resources taken from the test resource directory. A KorvaneCore runs over them on a QtRunLoop
 * with the Null audio back end. The VXAppDelegate is given a factory that builds the editor and
 * records it in `editor`, which tests poll until it is set. scratch and loop are declared first,
 * so they are constructed before core and destroyed after it.
 */
#pragma once

#include <filesystem>
#include <memory>

#include "shell/KorvaneCore.h"
#include "shell/VXAppDelegate.h"
#include "support/ScratchFolder.h"
#include "ui/base/QtRunLoop.h"
#include "ui/editor/VXTrackEditorViewController.h"

namespace korvane {

// The shell as the program starts it, on the content pack, in a scratch folder and with the
// Null audio back end; `autosaveDemo` (a demo document) is restored as the autosave.
struct ShellLaunch {
    ScratchFolder scratch;
    QtRunLoop loop;
    std::unique_ptr<KorvaneCore> core;
    std::unique_ptr<VXAppDelegate> delegate;
    // Null until the delegate calls the editor factory.
    VXTrackEditorViewController* editor = nullptr;

    explicit ShellLaunch(const char* autosaveDemo) {
        StorageRoots roots;
        roots.resources = KORVANE_TEST_RESOURCES_DIR;
        roots.library = scratch / "library";
        roots.documents = scratch / "documents";
        roots.temp = scratch / "temp";
        roots.config = scratch / "config";
        // With a null demo no Autosave folder is created.
        if (autosaveDemo) {
            std::filesystem::create_directories(roots.library / "Autosave");
            std::filesystem::copy_file(roots.resources / autosaveDemo,
                                       roots.library / "Autosave" / "AutoSaved.kvd");
        }
        core = std::make_unique<KorvaneCore>(
            loop, KorvaneCore::Options{.roots = roots,
                                       .backend = AudioBackendFactory::Kind::Null,
                                       .analyticsFile = scratch / "analytics.jsonl"});
        // The factory captures this, so the object must stay put. The deleted copy operations also
        // suppress the implicit move operations.
        delegate = std::make_unique<VXAppDelegate>(*core, [this] {
            editor = new VXTrackEditorViewController({.service = core->service(),
                                                      .engine = core->engine(),
                                                      .loop = core->loop(),
                                                      .notifications = core->notifications()});
            return editor;
        });
    }
    ~ShellLaunch() {
        // The delegate is built on *core, so it is reset first.
        delegate.reset();
        core.reset();
    }
    ShellLaunch(const ShellLaunch&) = delete;
    ShellLaunch& operator=(const ShellLaunch&) = delete;
};

}  // namespace korvane
