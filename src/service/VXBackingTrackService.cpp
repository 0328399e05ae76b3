#include "service/VXBackingTrackService.h"

#include <atomic>
#include <iostream>
#include <mutex>

#include "engine/KVAudioEngine.h"
#include "engine/PlanInputFrom.h"
#include "model/NotificationNames.h"
#include "model/TempoRounding.h"
#include "model/TrackDocument.h"
#include "model/VXGenre.h"
#include "model/VXStyle.h"
#include "model/VXTrack.h"
#include "model/VXTrackItem.h"
#include "platform/AnalyticsLog.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"

namespace korvane {

namespace {

std::mutex gInstanceMutex;
std::unique_ptr<VXBackingTrackService> gInstance;
// Release on install pairs with acquire in instance(): the service is fully built when seen.
std::atomic<VXBackingTrackService*> gInstancePointer{nullptr};

// Why a document could not be opened, as the alert says it.
std::string openFailureText(const std::filesystem::path& path, const SessionRefusal& refusal) {
    std::string why;
    const DocumentReadFailure& failure = refusal.document;
    switch (refusal.reason) {
        case SessionRefusal::Reason::kUnknownStyle:
        case SessionRefusal::Reason::kTooLong:
            why = refusal.cause();
            break;
        case SessionRefusal::Reason::kDocument:
            switch (failure.reason) {
                case DocumentReadFailure::Reason::kUnreadable: {
                    // The reader names the whole path; the alert names the file once, up front.
                    const std::string prefix = "cannot read " + path.string() + ": ";
                    std::string cause = failure.detail.rfind(prefix, 0) == 0
                                            ? failure.detail.substr(prefix.size())
                                            : failure.detail;
                    why = "it cannot be read (" + cause + ")";
                    break;
                }
                case DocumentReadFailure::Reason::kNotText:
                    why = "it is not a text file, so not a track";
                    break;
                case DocumentReadFailure::Reason::kNotJson:
                    if (std::error_code error;
                        std::filesystem::file_size(path, error) == 0 && !error) {
                        why = "the file is empty";
                        break;
                    }
                    [[fallthrough]];
                case DocumentReadFailure::Reason::kNotAnObject:
                    why = "it is damaged or not a track (" + failure.detail + ")";
                    break;
                case DocumentReadFailure::Reason::kBeyondLimits:
                    why = "it is larger than a track may be (" + failure.detail + ")";
                    break;
            }
            break;
    }
    return "\u201c" + path.filename().string() + "\u201d could not be opened: " + why + ".";
}

}  // namespace

VXBackingTrackService::VXBackingTrackService(Collaborators collaborators)
    : m_engine(collaborators.engine),
      m_mainLoop(collaborators.mainLoop),
      m_roots(std::move(collaborators.roots)),
      m_notifications(collaborators.notifications),
      m_analytics(collaborators.analytics),
      m_catalogue(std::move(collaborators.catalogue)),
      m_log(collaborators.log != nullptr ? collaborators.log : &std::cerr),
      m_documents(m_roots) {
    // The count-in is a user setting the engine reads at start; the session starts from it.
    m_session.setCountIn(m_engine.countIn());
}

VXBackingTrackService::~VXBackingTrackService() {
    // Only when it observes: a service installed for the process may outlive the centre.
    if (m_followsTrack) NotificationCenter::defaultCenter().removeObserver(this);
}

bool VXBackingTrackService::install(std::unique_ptr<VXBackingTrackService> service) {
    std::lock_guard lock(gInstanceMutex);
    if (gInstance || !service) return false;
    gInstance = std::move(service);
    gInstancePointer.store(gInstance.get(), std::memory_order_release);
    return true;
}

VXBackingTrackService* VXBackingTrackService::instance() {
    return gInstancePointer.load(std::memory_order_acquire);
}

// ---- catalogue ----

GenreCatalogue& VXBackingTrackService::catalogue() {
    if (!m_catalogue) m_catalogue = std::make_unique<GenreCatalogue>(m_roots, *m_log);
    return *m_catalogue;
}

const std::vector<std::unique_ptr<const VXGenre>>& VXBackingTrackService::genres() {
    return catalogue().genres();
}

const VXGenre* VXBackingTrackService::genreByName(std::string_view name) {
    return catalogue().genreByName(name);
}

const VXStyle* VXBackingTrackService::styleByNumber(std::int64_t number) {
    return catalogue().styleByNumber(number);
}

// ---- the session ----
// Each setter edits the session before it tells the engine: whoever hears of the change from the
// engine (its genre notification, say) reads the session as it now is.

std::shared_ptr<VXTrack> VXBackingTrackService::currentTrack() {
    if (!m_session.track()) loadAutoSaveIfPresent();
    return m_session.track();
}

void VXBackingTrackService::setCurrentTrack(std::shared_ptr<VXTrack> track) {
    m_session.setTrack(track);
    m_engine.setCurrentTrack(std::move(track));
    followTrackEdits();
    handPlanToEngine();
}

void VXBackingTrackService::setCurrentGenre(const VXGenre* genre) {
    m_session.setGenre(genre);
    m_engine.setCurrentGenre(genre);
    handPlanToEngine();
}

void VXBackingTrackService::setCurrentStyle(const VXStyle* style) {
    m_session.setStyle(style);
    m_engine.setCurrentStyle(style);
    handPlanToEngine();
}

void VXBackingTrackService::setSpeedFactor(double speedFactor) {
    m_session.setSpeedFactor(speedFactor);
    m_engine.setSpeedFactor(speedFactor);
    handPlanToEngine();
}

void VXBackingTrackService::setMetronomeMute(bool mute) {
    m_session.setMetronomeMute(mute);
    m_engine.setIsMetronomeMute(mute);
    handPlanToEngine();
}

void VXBackingTrackService::setCymbalMute(bool mute) {
    m_session.setCymbalMute(mute);
    m_engine.setIsCymbalMute(mute);
    handPlanToEngine();
}

void VXBackingTrackService::setUsesBlockLevelMixing(bool uses) {
    m_session.setUsesBlockLevelMixing(uses);
    m_engine.setUsesBlockLevelMixing(uses);
    handPlanToEngine();
}

void VXBackingTrackService::setCountIn(int countIn) {
    m_session.setCountIn(countIn);
    m_engine.setCountIn(countIn);
}

void VXBackingTrackService::initializeData() {
    if (m_initialized) return;
    m_initialized = true;
    const auto& topLevel = genres();
    // Without a first style the engine keeps whatever style it has. A track restored before
    // start-up ran (something asked for the current track first) brought its own style: the
    // default never replaces it, or the next autosave would convert the user's track for good.
    const bool restored = m_session.track() && m_session.style();
    if (!restored && !topLevel.empty() && !topLevel.front()->subGenres().empty()) {
        const VXGenre& subGenre = *topLevel.front()->subGenres().front();
        if (!subGenre.styles().empty()) setCurrentStyle(subGenre.styles().front().get());
    }
    currentTrack();
    m_autosaveTimer =
        TimerHandle::every(m_mainLoop, kAutosaveIntervalSeconds, [this] { autosave(); });
}

std::shared_ptr<VXTrackItem> VXBackingTrackService::trackItemWithKey(std::int32_t key,
                                                                     std::int32_t variation,
                                                                     std::uint32_t beats) {
    return std::make_shared<VXTrackItem>(key, variation, 0, beats);
}

// ---- transport ----

void VXBackingTrackService::play() { m_engine.play(); }

void VXBackingTrackService::pause() { m_engine.pause(); }

void VXBackingTrackService::stop() { m_engine.stop(false, false); }

void VXBackingTrackService::togglePlayback() {
    if (m_engine.isPlaying()) {
        pause();
    } else {
        play();
    }
}

void VXBackingTrackService::playAtTrackItem(std::shared_ptr<VXTrackItem> item) {
    report("Playback jumped to block");
    m_engine.setCurrentTrackItem(std::move(item), true);
}

void VXBackingTrackService::setStartBar(std::int64_t start, std::int64_t endBar) {
    if (endBar == 0) endBar = m_session.wholeBars();
    m_session.setLoop({start, endBar});
    m_engine.setLoopStartBarNumber(start);
    m_engine.setLoopEndBarNumber(endBar);
    handPlanToEngine();
}

// ---- documents ----

std::string VXBackingTrackService::documentText(VXTrack& track) const {
    TrackDocument::Settings settings;
    if (const VXGenre* genre = m_session.genre()) settings.genreName = genre->name();
    const VXStyle* style = m_session.style();
    if (style != nullptr) settings.styleNumber = style->number();
    settings.loopStartBar = m_session.loop().startBar;
    settings.loopEndBar = m_session.loop().endBar;
    // A tempo set in whole beats per minute is stored as exactly that tempo's speed, and the
    // autosave too keeps it as a double: where a 32-bit float lands a hair below the tempo, this
    // comes back as itself after any number of restarts.
    settings.playbackSpeed =
        TempoRounding::speedToStore(style != nullptr ? style->bpm() : 0, m_session.speedFactor());
    return TrackDocument::text(track, settings, TrackDocument::SpeedPrecision::kDouble);
}

std::string VXBackingTrackService::fileContentsForCurrentTrack() {
    return documentText(*currentTrack());
}

bool VXBackingTrackService::fileExistsForCurrentTrack() {
    const std::shared_ptr<VXTrack> track = currentTrack();
    return m_documents.savedTrackExists(track->trackName(), track->trackAuthor());
}

bool VXBackingTrackService::saveCurrentTrack() {
    if (m_analytics != nullptr) {
        const VXGenre* genre = m_session.genre();
        m_analytics->event("Track Saved", {{"Genre", genre != nullptr ? genre->name() : ""}});
    }
    const std::shared_ptr<VXTrack> track = currentTrack();
    const std::string text = documentText(*track);
    // A failed write leaves the track unsaved, so the user is not told the work is safe.
    if (!m_documents.saveTrack(text, track->trackName(), track->trackAuthor(), &m_lastSaveError))
        return false;
    m_lastSaveError.clear();
    m_session.markSaved();
    m_notifications.post(kTrackSavedNotification, this);
    return true;
}

bool VXBackingTrackService::loadCurrentTrackFromPath(
    const std::optional<std::filesystem::path>& path, SessionRefusal* refusal) {
    if (!path) return false;
    SessionLoader::Result result = loader().load(*path);
    if (!result) {
        *m_log << "Could not open the track document " << *path << ": " << result.refusal.cause()
               << '\n';
        if (refusal != nullptr) *refusal = std::move(result.refusal);
        return false;
    }
    adopt(*result.loaded->session);
    return true;
}

void VXBackingTrackService::adopt(Session& loaded) {
    // The style first, so the engine counts the track's bars in the document's own style.
    setCurrentStyle(loaded.style());
    setCurrentTrack(loaded.track());
    setSpeedFactor(loaded.speedFactor());
    const Session::Loop loop = loaded.loop();
    m_session.setLoop(loop);
    m_engine.setLoopStartBarNumber(loop.startBar);
    m_engine.setLoopEndBarNumber(loop.endBar);
    handPlanToEngine();
}

bool VXBackingTrackService::openTrack(const std::filesystem::path& path) {
    SessionRefusal refusal;
    if (!loadCurrentTrackFromPath(path, &refusal)) {
        // Nothing was opened: the current track keeps its unsaved mark and nobody is told of
        // a change.
        m_lastOpenError = openFailureText(path, refusal);
        return false;
    }
    m_lastOpenError.clear();
    report("Track opened");
    m_session.markSaved();
    m_notifications.post(kTrackChangedNotification, this);
    return true;
}

void VXBackingTrackService::handOver(std::filesystem::path document) {
    m_handedOver = std::move(document);
    m_notifications.post(kDidBecomeActiveNotification, this);
}

bool VXBackingTrackService::openHandedOverDocument() {
    if (!m_handedOver) return false;
    const std::filesystem::path document = std::move(*m_handedOver);
    m_handedOver.reset();
    return openTrack(document);
}

void VXBackingTrackService::deleteTrack(const std::filesystem::path& path) {
    DocumentStore::deleteDocument(path);
    report("Track deleted");
}

bool VXBackingTrackService::autosave() {
    const std::shared_ptr<VXTrack> track = m_session.track();
    if (!track) return false;
    return m_documents.writeAutosave(documentText(*track));
}

void VXBackingTrackService::loadAutoSaveIfPresent() {
    if (!m_documents.autosaveExists()) {
        neoTrack();
        return;
    }
    // An unreadable autosave at start leaves no track at all; start with a new one instead.
    if (!loadCurrentTrackFromPath(m_documents.autosavePath()) || !m_session.track()) {
        neoTrack();
        return;
    }
    m_session.markModified();
    m_notifications.post(kTrackChangedNotification, this);
}

void VXBackingTrackService::neoTrack() {
    stop();
    auto track = std::make_shared<VXTrack>();
    setCurrentTrack(track);
    const VXStyle* style = m_session.style();
    const std::uint32_t beats = style != nullptr ? style->beatCount() : VXTrack::kDefaultBeatCount;
    track->addTrackItem(trackItemWithKey(0, 0, beats));
    // Nothing in an untouched new track is worth saving: it shows no unsaved mark until edited.
    track->setTrackState(VXTrack::kTrackStateSaved);
    setSpeedFactor(1.0);
    report("New track created");
    m_notifications.post(kTrackChangedNotification, this);
}

void VXBackingTrackService::handPlanToEngine() {
    m_engine.setPlanInput(planInputFrom(m_session, m_engine.assets()));
}

void VXBackingTrackService::followTrackEdits() {
    NotificationCenter& model = NotificationCenter::defaultCenter();
    model.removeObserver(this);
    const VXTrack* track = m_session.track().get();
    m_followsTrack = track != nullptr;
    if (track == nullptr) return;
    // Blocks added, removed or changed: the plan changes with them, at once.
    for (const char* name : {kTrackLengthChangedNotification, kTrackAddedLengthNotification}) {
        model.addObserver(
            this, name, [this](const Notification&) { handPlanToEngine(); }, track);
    }
}

void VXBackingTrackService::report(const std::string& phrase) {
    if (m_analytics != nullptr) m_analytics->event(phrase);
}

}  // namespace korvane
