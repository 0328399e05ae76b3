#pragma once

#include <iosfwd>
#include <memory>

#include "platform/StorageRoots.h"
#include "platform/audio/graph/AudioBackendFactory.h"

namespace korvane {

class AnalyticsLog;
class EngineRecorder;
class GenreCatalogue;
class KVAudioEngine;
class NotificationCenter;
class RunLoop;
class UserSettings;
class VXBackingTrackService;

// The core the GUI runs on: settings, the analytics log, the engine on the chosen back end with
// its recorder, and the backing-track service, wired to the given main loop and the default
// notification centre.
// Made once by the program (tests make their own). Main thread only.
class KorvaneCore {
  public:
    struct Options {
        StorageRoots roots;
        AudioBackendFactory::Kind backend = AudioBackendFactory::Kind::PortAudio;
        std::filesystem::path analyticsFile;  // empty: the default under the state folder
    };

    KorvaneCore(RunLoop& loop, Options options);
    ~KorvaneCore();
    KorvaneCore(const KorvaneCore&) = delete;
    KorvaneCore& operator=(const KorvaneCore&) = delete;

    RunLoop& loop() { return m_loop; }
    NotificationCenter& notifications();
    const StorageRoots& roots() const { return m_options.roots; }
    UserSettings& settings() { return *m_settings; }
    AnalyticsLog& analytics() { return *m_analytics; }
    KVAudioEngine& engine() { return *m_engine; }
    EngineRecorder& recorder() { return *m_recorder; }
    VXBackingTrackService& service() { return *m_service; }

  private:
    RunLoop& m_loop;
    Options m_options;
    std::unique_ptr<UserSettings> m_settings;
    std::unique_ptr<AnalyticsLog> m_analytics;
    std::unique_ptr<KVAudioEngine> m_engine;
    std::unique_ptr<EngineRecorder> m_recorder;
    std::unique_ptr<VXBackingTrackService> m_service;
};

}  // namespace korvane
