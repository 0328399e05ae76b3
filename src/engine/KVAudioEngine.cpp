/*
 * Builds the engine and holds its content, settings and observation methods. The constructor wires
 * the output, mixer and offline-stepper hooks so that each takes the engine mutex before touching
 * shared state. It then opens the output and, only for real-time output, starts a 20 ms
 * render-time loop. The content and settings setters follow one pattern: change state and rebuild
 * the plan under `m_mutex`, then call listeners, restart or warm files only after the lock is
 * released, because the mutex is not recursive. Work posted to the main loop or the reader holds
 * `m_self` weakly, so it does nothing once the engine is destroyed.
 */
#include "engine/KVAudioEngine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "engine/BlockReader.h"
#include "engine/RenderTimeLoop.h"
#include "engine/Saturating.h"
#include "model/KVMixerState.h"
#include "model/NotificationNames.h"
#include "model/VXGenre.h"
#include "model/VXStyle.h"
#include "model/VXTrack.h"
#include "model/VXTrackItem.h"
#include "platform/AnalyticsLog.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/ThreadRole.h"
#include "platform/UserSettings.h"
#include "platform/Uuid.h"
#include "platform/audio/DecodedFileCache.h"

namespace korvane {

namespace {

// A function-local static, so the installed engine is created on first use and lives until it is
// replaced or the program exits.
std::unique_ptr<KVAudioEngine>& installedEngine() {
    static std::unique_ptr<KVAudioEngine> engine;
    return engine;
}

// Uses the shared cache when the caller gave one, otherwise creates one owned by the engine. This
// works in the initializer list because `m_ownFiles` is declared, and so constructed, before
// `m_assets`.
DecodedFileCache& filesFor(const KVAudioEngine::Collaborators& c,
                           std::unique_ptr<DecodedFileCache>& own) {
    if (c.files != nullptr) return *c.files;
    own = std::make_unique<DecodedFileCache>();
    return *own;
}

}  // namespace

KVAudioEngine::KVAudioEngine(Collaborators c)
    : m_mainLoop(c.mainLoop),
      m_notifications(c.notifications),
      m_settings(c.settings),
      m_analytics(c.analytics),
      m_assets(c.layout, filesFor(c, m_ownFiles)),
      m_graph(std::make_unique<AudioGraph>(c.mainLoop, kPlayerCount)),
      m_output(*m_graph, EngineOutput::Hooks{.resume = [this] { resumeWhereItWas(); },
                                             .betweenSteps =
                                                 [this](const std::function<void()>& change) {
                                                     // The render-time step checks for a lost
                                                     // device under this lock.
                                                     Lock lock(m_mutex);
                                                     // The change runs under the engine mutex, so a
                                                     // render-time step never sees it half done.
                                                     change();
                                                 },
                                             .tell =
                                                 [this](bool back) {
                                                     // A rendering engine reports no device loss or
                                                     // return.
                                                     if (isRendering()) return;
                                                     m_notifications.post(
                                                         back ? kOutputBackNotification
                                                              : kOutputLostNotification,
                                                         this);
                                                 }}),
      m_mixer(*m_graph, m_assets,
              EngineMixer::Hooks{.currentMix = [this] { return currentMixerState(); },
                                 .mutesChanged =
                                     [this] {
                                         Lock lock(m_mutex);
                                         // A mute change can change what the plan reads, so the
                                         // plan is rebuilt under the lock.
                                         refreshPlanLocked();
                                     },
                                 .levelsChanged =
                                     [this] {
                                         Lock lock(m_mutex);
                                         refreshQueuedLevelsLocked();
                                     }}),
      m_offlineSteps(kContentRate, kRenderStepFrames, std::move(c.offlineClock),
                     [this] {
                         // The main thread steps: edits made since the last step are heard
                         // as a render-time thread would hear of them.
                         lookForEdits();
                         // The step runs here as it would on the render-time thread.
                         const ScopedThreadRole render(ThreadRole::Render);
                         // Without a real-time loop, each offline step runs here with the render
                         // role set, so the role checks inside the step still pass.
                         updateRenderTime();
                     }),
      m_self(std::make_shared<KVAudioEngine*>(this)),
      m_blockReader(m_assets, std::move(c.beforeBlockRead)) {
    m_sessionId = makeUuidString();
    // An empty plan until a track is set.
    m_plan = PlaybackPlan::build({});
    if (m_settings != nullptr) {
        const std::int64_t stored = m_settings->integer(kCountInKey, 0);
        // Only stored values 0 to 2 are kept; anything else becomes 0. For example, 2 stays 2,
        // while 5 and -1 both become 0.
        m_countIn = stored <= 2 ? static_cast<int>(std::max<std::int64_t>(stored, 0)) : 0;
    }
    m_usesBlockLevelMixing = true;

    m_graph->mainMixer().setOutputVolume(1.0f);
    for (int i = 0; i < kPlayerCount; ++i) m_graph->player(i).setVolume(0.5f);
    m_graph->timePitch().setRate(1.0f);

    std::weak_ptr<KVAudioEngine*> weak = m_self;
    const bool realTime = m_output.open(
        c.backend, c.backendOptions, m_mainLoop, c.offlineChunkFrames, [weak](double seconds) {
            if (auto self = weak.lock()) {
                (*self)->offlineTimePassed(std::llround(seconds * kContentRate));
            }
        });
    // The reader is told whether output is real time.
    m_reader = std::make_unique<BlockReader>(realTime);
    // Offline output has no loop of its own; its steps come from `m_offlineSteps` as audio time
    // passes.
    if (realTime) {
        m_renderLoop = std::make_unique<RenderTimeLoop>(std::chrono::milliseconds(20), [this] {
            const ScopedThreadRole render(ThreadRole::Render);
            updateRenderTime();
        });
    }
    m_graph->start();  // a failure is ignored: players start once the graph runs
}

KVAudioEngine::~KVAudioEngine() {
    // Order matters. The threads stop first, so no step or read runs; then `m_self` is reset, so
    // queued main-loop tasks and offline clock calls find nothing; then the graph stops.
    stopThreads();
    m_self.reset();
    m_graph->stop();
}

void KVAudioEngine::stopThreads() {
    KORVANE_ASSERT_MAIN_THREAD();
    if (m_renderLoop) m_renderLoop->stop();
    m_reader->stop();
}

void KVAudioEngine::install(std::unique_ptr<KVAudioEngine> engine) {
    KORVANE_ASSERT_MAIN_THREAD();
    // Assigning destroys any engine installed before, on the main thread.
    installedEngine() = std::move(engine);
}

// Null until an engine is installed, and again after null is installed.
KVAudioEngine* KVAudioEngine::instance() { return installedEngine().get(); }

// ---- helpers ----

void KVAudioEngine::postLater(double seconds, std::function<void(KVAudioEngine&)> task) {
    std::weak_ptr<KVAudioEngine*> weak = m_self;
    m_mainLoop.after(seconds, [weak, task = std::move(task)] {
        // The task runs only if the engine still exists when the main loop reaches it.
        if (auto self = weak.lock()) task(**self);
    });
}

void KVAudioEngine::postSoon(std::function<void(KVAudioEngine&)> task) {
    std::weak_ptr<KVAudioEngine*> weak = m_self;
    m_mainLoop.async([weak, task = std::move(task)] {
        if (auto self = weak.lock()) task(**self);
    });
}

void KVAudioEngine::report(const std::string& phrase) {
    if (m_analytics != nullptr) m_analytics->event(phrase);
}

// Notices are posted only when the engine is neither rendering nor previewing.
bool KVAudioEngine::canPost() const { return !isRendering() && !isPreviewMode(); }

void KVAudioEngine::notifyListeners(double beatIndex) {
    // A copy: a listener may remove itself while being told.
    const std::vector<KVAudioEngineListener*> listeners = m_listeners;
    for (KVAudioEngineListener* listener : listeners) {
        // A listener removed by an earlier listener in the same round is skipped.
        if (std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end()) {
            listener->beatPositionDidChange(beatIndex);
        }
    }
}

// ---- content ----

std::shared_ptr<VXTrack> KVAudioEngine::currentTrack() const {
    Lock lock(m_mutex);
    return m_currentTrack;
}

void KVAudioEngine::setCurrentTrack(std::shared_ptr<VXTrack> track) {
    KORVANE_ASSERT_MAIN_THREAD();
    // Setting the same track again, including null twice, does nothing.
    if (track == currentTrack()) return;
    {
        Lock lock(m_mutex);
        // A request that still carries the old session no longer matches the engine's session.
        m_sessionId.clear();
    }
    stop(false, false);
    {
        Lock lock(m_mutex);
        m_loopStartBarNumber = 0;
        const std::int64_t barBeats = beatsPerBar();
        const std::uint64_t beats = track ? track->beatsInTrack() : 0;
        // With 4 beats per bar, a 37-beat track loops bars 0 to 9 (37 / 4). A track shorter than
        // one bar, or a style with no bar length, loops bars 0 to 2.
        if (barBeats <= 0 || beats < static_cast<std::uint64_t>(barBeats)) {
            m_loopEndBarNumber = 2;
        } else {
            m_loopEndBarNumber = static_cast<std::int64_t>(
                std::min<std::uint64_t>(beats / static_cast<std::uint64_t>(barBeats),
                                        std::numeric_limits<std::int64_t>::max()));
        }
        m_currentTrack = std::move(track);
        // The mixer gets a raw pointer; `m_currentTrack` keeps ownership.
        m_mixer.setTrack(m_currentTrack.get());
        refreshPlanLocked();
    }
    // These calls take the lock themselves, so they must run after the block above has released
    // it.
    restartTrack();
    updateTrackStates();
    warmFilesForSelection();
}

void KVAudioEngine::setCurrentStyle(const VXStyle* style) {
    KORVANE_ASSERT_MAIN_THREAD();
    // Null and the current style are both ignored, so nothing is stopped or logged.
    if (style == nullptr || style == currentStyle()) return;
    if (m_analytics != nullptr) {
        m_analytics->event("Style Changed", {{"GenreName", style->genre().name()},
                                             {"StyleNumber", std::to_string(style->number())}});
    }
    stopCurrentSession();
    // The style's own genre is made current first, so the genre and the style always agree.
    m_assets.setCurrentGenre(&style->genre());
    m_assets.setCurrentStyle(style);
    restartAfterUpdatingGenreOrStyle();
    warmFilesForSelection();
}

void KVAudioEngine::setCurrentGenre(const VXGenre* genre) {
    KORVANE_ASSERT_MAIN_THREAD();
    if (genre == nullptr || genre == currentGenre()) return;
    if (m_analytics != nullptr) m_analytics->event("Genre Changed", {{"GenreName", genre->name()}});
    stopCurrentSession();
    m_assets.setCurrentGenre(genre);
    restartAfterUpdatingGenreOrStyle();
    warmFilesForSelection();
}

void KVAudioEngine::restartAfterUpdatingGenreOrStyle() {
    KORVANE_ASSERT_MAIN_THREAD();
    restartTrack();
    // Every genre or style change mutes the metronome.
    setIsMetronomeMute(true);
    if (canPost()) m_notifications.post(kGenreChangedNotification, this);
}

void KVAudioEngine::restartTrack() {
    KORVANE_ASSERT_MAIN_THREAD();
    // Reads the style's silence file: before the lock.
    m_assets.calculateFramesPerBeat();
    {
        Lock lock(m_mutex);
        m_scheduledBlocks.clear();
        m_ready.clear();
        m_readInFlight = false;
        // A new request serial, so a request made before the restart no longer matches.
        ++m_requestSerial;
        m_lastPlayedOut.reset();
        m_framesConsumedOnCurrentBlock = 0;
        m_nextPlayerFrame = 0;
        // Marks every block queued so far as played out.
        m_lastEndedSerial = m_blockSerial;
        refreshPlanLocked();
    }
    // Listeners are called after the lock is released, as the mutex rules require.
    notifyListeners(0.0);
}

void KVAudioEngine::setLoopStartBarNumber(std::int64_t bar) {
    KORVANE_ASSERT_MAIN_THREAD();
    Lock lock(m_mutex);
    // The bar is not checked against the track.
    m_loopStartBarNumber = bar;
    refreshPlanLocked();
}

void KVAudioEngine::setLoopEndBarNumber(std::int64_t bar) {
    KORVANE_ASSERT_MAIN_THREAD();
    Lock lock(m_mutex);
    m_loopEndBarNumber = bar;
    refreshPlanLocked();
}

std::int64_t KVAudioEngine::loopStartBarNumber() const {
    Lock lock(m_mutex);
    return m_loopStartBarNumber;
}

std::int64_t KVAudioEngine::loopEndBarNumber() const {
    Lock lock(m_mutex);
    return m_loopEndBarNumber;
}

// ---- settings ----

void KVAudioEngine::setCountIn(int countIn) {
    KORVANE_ASSERT_MAIN_THREAD();
    {
        Lock lock(m_mutex);
        m_countIn = countIn;
    }
    // Every value is kept in memory, but only 0 to 2 are saved to the settings.
    if (countIn >= 0 && countIn <= 2 && m_settings != nullptr) {
        m_settings->setInteger(kCountInKey, countIn);  // written out at once
    }
}

int KVAudioEngine::countIn() const {
    Lock lock(m_mutex);
    return m_countIn;
}

void KVAudioEngine::setSpeedFactor(double speedFactor) {
    KORVANE_ASSERT_MAIN_THREAD();
    m_speedFactor = speedFactor;
    // The speed is stored and applied to the time-pitch effect before the lock is taken; the plan
    // is then rebuilt from the new settings.
    m_graph->timePitch().setRate(static_cast<float>(speedFactor));
    Lock lock(m_mutex);
    refreshPlanLocked();
}

double KVAudioEngine::speedFactor() const { return m_speedFactor.load(std::memory_order_acquire); }

void KVAudioEngine::setIsPreviewMode(bool previewMode) { m_isPreviewMode = previewMode; }

bool KVAudioEngine::isPreviewMode() const {
    return m_isPreviewMode.load(std::memory_order_acquire);
}

// ---- observation ----

void KVAudioEngine::addListener(KVAudioEngineListener* listener) {
    KORVANE_ASSERT_MAIN_THREAD();
    if (listener != nullptr) m_listeners.push_back(listener);
}

void KVAudioEngine::removeListener(KVAudioEngineListener* listener) {
    KORVANE_ASSERT_MAIN_THREAD();
    // Removes every copy of the listener if it was added more than once.
    std::erase(m_listeners, listener);
}

std::vector<double> KVAudioEngine::channelPower() const { return m_meter.power(); }

double KVAudioEngine::beatIndex() const {
    Lock lock(m_mutex);
    return m_beatIndex;
}

std::string KVAudioEngine::sessionId() const {
    Lock lock(m_mutex);
    return m_sessionId;
}

bool KVAudioEngine::nextBlockHasCymbal() const {
    Lock lock(m_mutex);
    return m_nextBlockHasCymbal;
}

std::vector<KVScheduledAudioBlock> KVAudioEngine::scheduledBlocks(bool* endsAfterThem) const {
    Lock lock(m_mutex);
    // Under the same lock as the copies: a block read ahead is either among them or not yet.
    if (endsAfterThem) *endsAfterThem = m_shouldStop && m_ready.empty() && !isPreviewMode();
    std::vector<KVScheduledAudioBlock> copies;
    // Copies the blocks themselves, buffers included, so callers hold no shared state.
    for (const auto& block : m_scheduledBlocks.blocks()) copies.push_back(*block);
    return copies;
}

std::int64_t KVAudioEngine::framesConsumedOnCurrentBlock() const {
    Lock lock(m_mutex);
    return m_framesConsumedOnCurrentBlock;
}

void KVAudioEngine::warmFilesForSelection() {
    std::vector<std::filesystem::path> paths;
    {
        Lock lock(m_mutex);
        paths = m_assets.styleFiles();
        // Collects the style's files and every file the plan's blocks read, all under one lock, so
        // the list matches one plan.
        for (const auto& block : refreshPlanLocked().blocks()) {
            for (const auto& path : block.files) {
                // A block may have no file on a channel; empty entries are skipped.
                if (path) paths.push_back(*path);
            }
        }
    }
    std::sort(paths.begin(), paths.end());
    // Sorting and deduplicating mean two blocks naming the same file produce one task.
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    // One file per task: a block read waits for one decode at most, never for the whole list.
    std::vector<BlockReader::Task> tasks;
    tasks.reserve(paths.size());
    std::weak_ptr<KVAudioEngine*> weak = m_self;
    for (auto& path : paths) {
        tasks.emplace_back([weak, path = std::move(path)] {
            // The task warms nothing if the engine has been destroyed by the time the reader gets
            // to it.
            if (auto self = weak.lock()) (*self)->m_assets.warmFile(path);
        });
    }
    m_reader->warm(std::move(tasks));
}

}  // namespace korvane
