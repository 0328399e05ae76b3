#include "service/VXBackingTrackService.h"

#include <atomic>
#include <iostream>
#include <limits>
#include <mutex>

#include "engine/KVAudioEngine.h"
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
std::string openFailureText(const std::filesystem::path& path, const DocumentReadFailure& failure) {
    std::string why;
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
            if (std::error_code error; std::filesystem::file_size(path, error) == 0 && !error) {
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
      m_documents(m_roots) {}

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

// ---- current values ----

std::shared_ptr<VXTrack> VXBackingTrackService::currentTrack() {
    if (!m_engine.currentTrack()) loadAutoSaveIfPresent();
    return m_engine.currentTrack();
}

void VXBackingTrackService::setCurrentTrack(std::shared_ptr<VXTrack> track) {
    m_engine.setCurrentTrack(std::move(track));
}

const VXGenre* VXBackingTrackService::currentGenre() const { return m_engine.currentGenre(); }

void VXBackingTrackService::setCurrentGenre(const VXGenre* genre) {
    m_engine.setCurrentGenre(genre);
}

const VXStyle* VXBackingTrackService::currentStyle() const { return m_engine.currentStyle(); }

void VXBackingTrackService::setCurrentStyle(const VXStyle* style) {
    m_engine.setCurrentStyle(style);
}

void VXBackingTrackService::initializeData() {
    if (m_initialized) return;
    m_initialized = true;
    const auto& topLevel = genres();
    // Without a first style the engine keeps whatever style it has. A track restored before
    // start-up ran (something asked for the current track first) brought its own style: the
    // default never replaces it, or the next autosave would convert the user's track for good.
    const bool restored = m_engine.currentTrack() && m_engine.currentStyle();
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
    m_engine.setLoopStartBarNumber(start);
    if (endBar == 0) {
        const std::int64_t barBeats = m_engine.beatsPerBar();
        const std::shared_ptr<VXTrack> track = m_engine.currentTrack();
        const std::uint64_t beats = track ? track->beatsInTrack() : 0;
        endBar = barBeats <= 0 ? 0
                               : static_cast<std::int64_t>(std::min<std::uint64_t>(
                                     beats / static_cast<std::uint64_t>(barBeats),
                                     std::numeric_limits<std::int64_t>::max()));
    }
    m_engine.setLoopEndBarNumber(endBar);
}

// ---- documents ----

std::string VXBackingTrackService::documentText(VXTrack& track) const {
    TrackDocument::Settings settings;
    if (const VXGenre* genre = m_engine.currentGenre()) settings.genreName = genre->name();
    const VXStyle* style = m_engine.currentStyle();
    if (style != nullptr) settings.styleNumber = style->number();
    settings.loopStartBar = m_engine.loopStartBarNumber();
    settings.loopEndBar = m_engine.loopEndBarNumber();
    // A tempo set in whole beats per minute is stored as exactly that tempo's speed, and the
    // autosave too keeps it as a double: where a 32-bit float lands a hair below the tempo, this
    // comes back as itself after any number of restarts.
    settings.playbackSpeed =
        TempoRounding::speedToStore(style != nullptr ? style->bpm() : 0, m_engine.speedFactor());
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
        const VXGenre* genre = m_engine.currentGenre();
        m_analytics->event("Track Saved", {{"Genre", genre != nullptr ? genre->name() : ""}});
    }
    const std::shared_ptr<VXTrack> track = currentTrack();
    const std::string text = documentText(*track);
    // A failed write leaves the track unsaved, so the user is not told the work is safe.
    if (!m_documents.saveTrack(text, track->trackName(), track->trackAuthor(), &m_lastSaveError))
        return false;
    m_lastSaveError.clear();
    track->setTrackState(VXTrack::kTrackStateSaved);
    m_notifications.post(kTrackSavedNotification, this);
    return true;
}

bool VXBackingTrackService::loadCurrentTrackFromPath(
    const std::optional<std::filesystem::path>& path, DocumentReadFailure* failure) {
    if (!path) return false;
    DocumentReadFailure why;
    std::optional<TrackDocument> document = TrackDocument::read(*path, &why);
    if (!document) {
        *m_log << "Could not read the track document " << *path << ": " << why.detail << '\n';
        if (failure != nullptr) *failure = std::move(why);
        return false;
    }
    // The style first, so bars are counted in the document's own style.
    // Blocks longer than the style's keep their length: a style switch makes them.
    if (const VXStyle* style = styleByNumber(document->styleNumber())) setCurrentStyle(style);
    m_engine.setCurrentTrack(std::shared_ptr<VXTrack>(document->takeTrack()));
    // Held to the tempo control's range; a document without a usable speed plays at 1.0.
    m_engine.setSpeedFactor(document->speedFactor());
    if (const auto& markers = document->loopMarkers()) {
        setStartBar(markers->startBar, markers->endBar);
    }
    return true;
}

bool VXBackingTrackService::openTrack(const std::filesystem::path& path) {
    DocumentReadFailure failure;
    if (!loadCurrentTrackFromPath(path, &failure)) {
        // Nothing was opened: the current track keeps its unsaved mark and nobody is told of
        // a change.
        m_lastOpenError = openFailureText(path, failure);
        return false;
    }
    m_lastOpenError.clear();
    report("Track opened");
    if (const std::shared_ptr<VXTrack> track = m_engine.currentTrack()) {
        track->setTrackState(VXTrack::kTrackStateSaved);
    }
    m_notifications.post(kTrackChangedNotification, this);
    return true;
}

void VXBackingTrackService::deleteTrack(const std::filesystem::path& path) {
    DocumentStore::deleteDocument(path);
    report("Track deleted");
}

bool VXBackingTrackService::autosave() {
    const std::shared_ptr<VXTrack> track = m_engine.currentTrack();
    if (!track) return false;
    return m_documents.writeAutosave(documentText(*track));
}

void VXBackingTrackService::loadAutoSaveIfPresent() {
    if (!m_documents.autosaveExists()) {
        neoTrack();
        return;
    }
    loadCurrentTrackFromPath(m_documents.autosavePath());
    const std::shared_ptr<VXTrack> track = m_engine.currentTrack();
    // An unreadable autosave at start leaves no track at all; start with a new one instead.
    if (!track) {
        neoTrack();
        return;
    }
    track->setTrackState(VXTrack::kTrackStateModified);
    m_notifications.post(kTrackChangedNotification, this);
}

void VXBackingTrackService::neoTrack() {
    stop();
    auto track = std::make_shared<VXTrack>();
    m_engine.setCurrentTrack(track);
    const VXStyle* style = m_engine.currentStyle();
    const std::uint32_t beats = style != nullptr ? style->beatCount() : VXTrack::kDefaultBeatCount;
    track->addTrackItem(trackItemWithKey(0, 0, beats));
    // Nothing in an untouched new track is worth saving: it shows no unsaved mark until edited.
    track->setTrackState(VXTrack::kTrackStateSaved);
    m_engine.setSpeedFactor(1.0);
    report("New track created");
    m_notifications.post(kTrackChangedNotification, this);
}

void VXBackingTrackService::report(const std::string& phrase) {
    if (m_analytics != nullptr) m_analytics->event(phrase);
}

}  // namespace korvane
