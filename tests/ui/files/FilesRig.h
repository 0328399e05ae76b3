#pragma once

#include <QApplication>
#include <QFile>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "engine/KVAudioEngine.h"
#include "model/VXGenre.h"
#include "model/VXStyle.h"
#include "model/VXTrack.h"
#include "platform/VirtualTimeRunLoop.h"
#include "service/VXBackingTrackService.h"
#include "shell/KorvaneCore.h"
#include "support/ScratchFolder.h"
#include "ui/base/LayoutEngine.h"
#include "ui/base/VXNotificationView.h"
#include "ui/base/VXStagePalette.h"
#include "ui/base/VXView.h"
#include "ui/files/FilesContext.h"

namespace korvane::test {

// The real core (shipped content, Null audio back end) on a virtual-time loop, a design-size
// stage standing in for the editor's screen, and a mail program on PATH that writes its
// arguments to a file instead of opening a composer.
struct FilesRig {
    ScratchFolder scratch;
    VirtualTimeRunLoop loop;
    std::unique_ptr<KorvaneCore> core;
    std::unique_ptr<VXView> stage;
    std::vector<QUrl> openedUrls;
    QString chosenFolder;

    explicit FilesRig(DeviceIdiom idiom = DeviceIdiom::Tablet) {
        LayoutEngine::setIdiom(idiom);
        StorageRoots roots;
        roots.resources = KORVANE_TEST_RESOURCES_DIR;
        roots.library = scratch / "library";
        roots.documents = scratch / "documents";
        roots.temp = scratch / "temp";
        roots.config = scratch / "config";
        core = std::make_unique<KorvaneCore>(
            loop, KorvaneCore::Options{.roots = roots,
                                       .backend = AudioBackendFactory::Kind::Null,
                                       .analyticsFile = scratch / "analytics.jsonl"});
        installMailStub();
        stage = std::make_unique<VXView>();
        stage->setFrame(QRectF(QPointF(), LayoutEngine::screenSize()));
        stage->setBackgroundColor(VXStagePalette::background());
        VXNotificationView::install(loop);
        VXNotificationView::instance()->attachTo(stage.get());
        stage->show();
        if (!QTest::qWaitForWindowExposed(stage.get())) qWarning("stage not exposed");
        core->service().initializeData();
        loop.runUntilIdle();
    }

    ~FilesRig() {
        core->engine().stop(true, false);
        loop.advance(1.0);
        VXNotificationView::uninstall();
        stage.reset();
        core.reset();
        LayoutEngine::setIdiom(DeviceIdiom::Tablet);
    }

    FilesContext context() {
        return FilesContext{.service = core->service(),
                            .engine = core->engine(),
                            .loop = loop,
                            .notifications = core->notifications(),
                            .analytics = &core->analytics(),
                            .settings = &core->settings(),
                            .sounds = nullptr,
                            .host = stage.get(),
                            .openUrl = [this](const QUrl& url) { openedUrls.push_back(url); },
                            .chooseFolder = [this](const QString&) { return chosenFolder; }};
    }

    std::filesystem::path documents() const { return scratch / "documents"; }
    std::filesystem::path temp() const { return scratch / "temp"; }
    std::filesystem::path mailLog() const { return scratch / "mail-arguments"; }

    // The stand-in mail program: records its arguments, NUL-separated, and ends with
    // `exitCode` (3 is xdg-email's answer when no e-mail program is set up).
    void installMailStub(int exitCode = 0) {
        const std::filesystem::path bin = scratch / "bin";
        scratch.write("bin/xdg-email", "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"" +
                                           mailLog().string() + "\"\nexit " +
                                           std::to_string(exitCode) + "\n");
        std::filesystem::permissions(bin / "xdg-email", std::filesystem::perms::owner_all);
        if (!qgetenv("PATH").startsWith(QByteArray(bin.c_str()) + ':'))
            qputenv("PATH", QByteArray(bin.c_str()) + ':' + qgetenv("PATH"));
    }
    // The arguments the mail program was started with, once it ran.
    QStringList mailArguments() const {
        QFile file(QString::fromStdString(mailLog().string()));
        if (!file.open(QIODevice::ReadOnly)) return {};
        QStringList args = QString::fromUtf8(file.readAll()).split(QChar(0));
        if (!args.isEmpty() && args.last().isEmpty()) args.removeLast();
        return args;
    }
    static QStringList attachments(const QStringList& args) {
        QStringList files;
        for (int i = 0; i + 1 < args.size(); ++i) {
            if (args[i] == QStringLiteral("--attach")) files << args[i + 1];
        }
        return files;
    }

    // Runs the main queue and Qt's events until `done`, or gives up after a fixed number of
    // rounds (work on worker threads reports through the queue).
    template <typename Done>
    bool pumpUntil(Done done, int rounds = 20000) {
        for (int i = 0; i < rounds; ++i) {
            if (done()) return true;
            loop.runUntilIdle();
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    // Names the current track and saves it; returns the document's path.
    std::filesystem::path saveTrack(const std::string& name, const std::string& author) {
        auto track = core->service().currentTrack();
        track->setTrackName(name);
        track->setTrackAuthor(author);
        core->service().saveCurrentTrack();
        return core->service().documents().savedTrackPath(name, author);
    }

    const VXStyle* otherStyleThan(const VXStyle* style) {
        for (const auto& genre : core->service().genres()) {
            for (const auto& sub : genre->subGenres()) {
                for (const auto& candidate : sub->styles()) {
                    if (candidate.get() != style && &candidate->genre() != &style->genre())
                        return candidate.get();
                }
            }
        }
        return nullptr;
    }
};

}  // namespace korvane::test
