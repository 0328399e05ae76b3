#include "shell/KorvaneCore.h"

#include <iostream>

#include "engine/EngineRecorder.h"
#include "engine/KVAudioEngine.h"
#include "model/GenreCatalogue.h"
#include "platform/AnalyticsLog.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/UserSettings.h"
#include "service/VXBackingTrackService.h"

namespace korvane {

KorvaneCore::KorvaneCore(RunLoop& loop, Options options)
    : m_loop(loop), m_options(std::move(options)) {
    m_options.roots.createWritableFolders();
    NotificationCenter::defaultCenter().setMainRunLoop(&m_loop);
    m_settings = std::make_unique<UserSettings>(m_options.roots.config);
    m_analytics = std::make_unique<AnalyticsLog>(
        m_options.analyticsFile.empty() ? AnalyticsLog::defaultFile() : m_options.analyticsFile);
    // The catalogue is read here (its layout is the engine's); the service keeps it.
    auto catalogue = std::make_unique<GenreCatalogue>(m_options.roots, std::cerr);
    KVAudioEngine::Collaborators engineParts{
        .mainLoop = m_loop,
        .layout = catalogue->layout(),
        .notifications = NotificationCenter::defaultCenter(),
        .settings = m_settings.get(),
        .analytics = m_analytics.get(),
        .backend = m_options.backend,
    };
    engineParts.backendOptions.log = [](const std::string& line) {
        std::cerr << "korvane: " << line << "\n";
    };
    m_engine = std::make_unique<KVAudioEngine>(std::move(engineParts));
    // Registers itself as the engine's recording: the record button arms it, pause and every
    // stop finish it into the temporary folder.
    m_recorder = std::make_unique<EngineRecorder>(EngineRecorder::Collaborators{
        .engine = *m_engine,
        .mainLoop = m_loop,
        .notifications = NotificationCenter::defaultCenter(),
        .tempFolder = m_options.roots.temp,
        .analytics = m_analytics.get(),
    });
    m_service = std::make_unique<VXBackingTrackService>(VXBackingTrackService::Collaborators{
        .engine = *m_engine,
        .mainLoop = m_loop,
        .roots = m_options.roots,
        .notifications = NotificationCenter::defaultCenter(),
        .analytics = m_analytics.get(),
        .catalogue = std::move(catalogue),
    });
}

KorvaneCore::~KorvaneCore() {
    m_engine->stop(true, false);
    // A read under way uses the catalogue's layout and styles, which go with the service.
    m_engine->stopThreads();
    m_service.reset();
    m_recorder.reset();
    m_engine.reset();
    NotificationCenter::defaultCenter().setMainRunLoop(nullptr);
}

NotificationCenter& KorvaneCore::notifications() { return NotificationCenter::defaultCenter(); }

}  // namespace korvane
