#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/DocumentStore.h"
#include "model/GenreCatalogue.h"
#include "model/Session.h"
#include "model/SessionLoader.h"
#include "model/TrackDocument.h"
#include "platform/StorageRoots.h"
#include "platform/TimerHandle.h"

namespace korvane {

class AnalyticsLog;
class KVAudioEngine;
class NotificationCenter;
class RunLoop;
class VXGenre;
class VXStyle;
class VXTrack;
class VXTrackItem;

// The one object through which the screens reach the model: it owns the genre catalogue and the
// session (the current track, genre, style, loop markers, speed and mixing switches), edits the
// session and then tells the engine, saves, opens and deletes track documents and autosaves the
// current track every 30 seconds. Main thread only (the autosave timer fires there too), except
// `instance`.
class VXBackingTrackService {
  public:
    static constexpr double kAutosaveIntervalSeconds = 30.0;

    struct Collaborators {
        KVAudioEngine& engine;
        RunLoop& mainLoop;
        StorageRoots roots;
        NotificationCenter& notifications;
        AnalyticsLog* analytics = nullptr;  // usage events; may be null
        // The catalogue; read from the resources on first use when null.
        std::unique_ptr<GenreCatalogue> catalogue = {};
        // Debug log for unreadable documents; standard error when null.
        std::ostream* log = nullptr;
    };

    explicit VXBackingTrackService(Collaborators collaborators);
    ~VXBackingTrackService();
    VXBackingTrackService(const VXBackingTrackService&) = delete;
    VXBackingTrackService& operator=(const VXBackingTrackService&) = delete;

    // The process-wide service the application installs once at start-up; a second install is
    // refused (false). thread: any
    static bool install(std::unique_ptr<VXBackingTrackService> service);
    // Null until installed. thread: any
    static VXBackingTrackService* instance();

    // ---- catalogue ----
    const std::vector<std::unique_ptr<const VXGenre>>& genres();
    const VXGenre* genreByName(std::string_view name);
    const VXStyle* styleByNumber(std::int64_t number);
    GenreCatalogue& catalogue();

    // ---- the session: what is played and how; each setter edits it, then tells the engine ----
    const Session& session() const { return m_session; }
    // The listener must outlive the service or remove itself.
    void addSessionListener(SessionListener* listener) { m_session.addListener(listener); }
    void removeSessionListener(SessionListener* listener) { m_session.removeListener(listener); }

    // Restores the autosave (or makes a new track) when there is no track yet.
    std::shared_ptr<VXTrack> currentTrack();
    void setCurrentTrack(std::shared_ptr<VXTrack> track);
    const VXGenre* currentGenre() const { return m_session.genre(); }
    void setCurrentGenre(const VXGenre* genre);
    const VXStyle* currentStyle() const { return m_session.style(); }
    void setCurrentStyle(const VXStyle* style);
    double speedFactor() const { return m_session.speedFactor(); }
    void setSpeedFactor(double speedFactor);
    std::int64_t loopStartBarNumber() const { return m_session.loop().startBar; }
    std::int64_t loopEndBarNumber() const { return m_session.loop().endBar; }
    bool isMetronomeMute() const { return m_session.isMetronomeMute(); }
    void setMetronomeMute(bool mute);
    bool isCymbalMute() const { return m_session.isCymbalMute(); }
    void setCymbalMute(bool mute);
    bool usesBlockLevelMixing() const { return m_session.usesBlockLevelMixing(); }
    void setUsesBlockLevelMixing(bool uses);
    int countIn() const { return m_session.countIn(); }
    void setCountIn(int countIn);

    // ---- a document handed over by another application ----
    // Keeps it for the user to confirm and posts "didbecomeactive"; a later one replaces it.
    void handOver(std::filesystem::path document);
    const std::optional<std::filesystem::path>& handedOverDocument() const { return m_handedOver; }
    // Opens the document handed over, as `openTrack` does, and forgets it; false when there was
    // none or it could not be opened (`lastOpenError` says why; nothing then changes).
    bool openHandedOverDocument();
    void dropHandedOverDocument() { m_handedOver.reset(); }

    // Catalogue, default style, autosaved or new track, autosave timer. Runs once; later calls
    // do nothing.
    void initializeData();

    // A normal block with these values, in no track.
    static std::shared_ptr<VXTrackItem> trackItemWithKey(std::int32_t key, std::int32_t variation,
                                                         std::uint32_t beats);

    // ---- transport ----
    void play();
    void pause();
    void stop();
    void togglePlayback();
    void playAtTrackItem(std::shared_ptr<VXTrackItem> item);
    // Loop from `start` to `endBar`; an end of 0 stands for the last whole bar of the track.
    void setStartBar(std::int64_t start, std::int64_t endBar);

    // ---- documents ----
    // The current track as document text.
    std::string fileContentsForCurrentTrack();
    bool fileExistsForCurrentTrack();
    // Writes the current track to the documents folder. Only a successful write marks the track
    // saved and posts "tracksaved"; false when the file could not be written.
    bool saveCurrentTrack();
    // Why the last save failed ("writing: No space left on device"); empty after a success.
    const std::string& lastSaveError() const { return m_lastSaveError; }
    // Reads the document, then marks the current track saved and posts "trackchanged". A
    // document that cannot be opened changes nothing, the track's unsaved mark included, and
    // gives false; `lastOpenError` then says why, for the alert.
    bool openTrack(const std::filesystem::path& path);
    // Why the last open failed, in words for the user ("“Song.kvd” could not be opened: ...");
    // empty after a success.
    const std::string& lastOpenError() const { return m_lastOpenError; }
    // Style, track, speed and loop markers from the document; false, with nothing changed, for
    // an absent path or a document the loader refuses. `refusal`, when given, says why.
    bool loadCurrentTrackFromPath(const std::optional<std::filesystem::path>& path,
                                  SessionRefusal* refusal = nullptr);
    // The rules every document is read with, over this service's catalogue.
    SessionLoader loader() { return SessionLoader(catalogue()); }
    // Removes the document; the current track is not affected.
    void deleteTrack(const std::filesystem::path& path);
    // Writes the current track to the autosave document; false when the write failed. Also
    // what the shell calls on quitting, on a terminating signal and at the end of the session,
    // so no change the screen showed is lost.
    bool autosave();
    void loadAutoSaveIfPresent();
    // Stops and replaces the current track with one normal block of the current style.
    void neoTrack();

    const DocumentStore& documents() const { return m_documents; }
    bool isAutosaveScheduled() const { return static_cast<bool>(m_autosaveTimer); }

  private:
    void report(const std::string& phrase);
    // The engine plays the plan built from the session as it is now.
    void handPlanToEngine();
    // Hands the plan over again whenever the session's track announces an edit.
    void followTrackEdits();
    std::string documentText(VXTrack& track) const;
    void adopt(Session& loaded);

    KVAudioEngine& m_engine;
    RunLoop& m_mainLoop;
    StorageRoots m_roots;
    NotificationCenter& m_notifications;
    AnalyticsLog* m_analytics;
    std::unique_ptr<GenreCatalogue> m_catalogue;
    std::ostream* m_log;
    DocumentStore m_documents;
    Session m_session;
    std::optional<std::filesystem::path> m_handedOver;
    bool m_initialized = false;
    TimerHandle m_autosaveTimer;
    std::string m_lastSaveError;
    std::string m_lastOpenError;
    bool m_followsTrack = false;  // observes the track's edits in the model's centre
};

}  // namespace korvane
