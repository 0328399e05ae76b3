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
#include "platform/audio/graph/JackBackend.h"
#include "platform/audio/graph/OfflineBackend.h"

namespace korvane {

namespace {

std::unique_ptr<KVAudioEngine>& installedEngine() {
    static std::unique_ptr<KVAudioEngine> engine;
    return engine;
}

DecodedFileCache& filesFor(const KVAudioEngine::Collaborators& c,
                           std::unique_ptr<DecodedFileCache>& own) {
    if (c.files != nullptr) return *c.files;
    own = std::make_unique<DecodedFileCache>();
    return *own;
}

// The players start this long after `startPlay`, in single precision as the clock math is.
constexpr float kStartDelay = 0.1f;

}  // namespace

KVAudioEngine::KVAudioEngine(Collaborators c)
    : m_mainLoop(c.mainLoop),
      m_notifications(c.notifications),
      m_settings(c.settings),
      m_analytics(c.analytics),
      m_assets(c.layout, filesFor(c, m_ownFiles)),
      m_graph(std::make_unique<AudioGraph>(c.mainLoop, kPlayerCount)),
      m_offlineClock(std::move(c.offlineClock)),
      m_beforeBlockRead(std::move(c.beforeBlockRead)),
      m_self(std::make_shared<KVAudioEngine*>(this)) {
    m_sessionId = makeUuidString();
    m_channelPower.assign(5, 0.0);
    if (m_settings != nullptr) {
        const std::int64_t stored = m_settings->integer(kCountInKey, 0);
        m_countIn = stored <= 2 ? static_cast<int>(std::max<std::int64_t>(stored, 0)) : 0;
    }
    m_isMetronomeMute = true;
    m_usesBlockLevelMixing = true;

    m_graph->mainMixer().setOutputVolume(1.0f);
    for (int i = 0; i < kPlayerCount; ++i) m_graph->player(i).setVolume(0.5f);
    m_graph->timePitch().setRate(1.0f);

    std::unique_ptr<AudioBackend> backend;
    if (c.backend == AudioBackendFactory::Kind::Offline) {
        auto offline = std::make_unique<OfflineBackend>(*m_graph, c.offlineChunkFrames);
        std::weak_ptr<KVAudioEngine*> weak = m_self;
        offline->setChunkHook([weak](double seconds) {
            if (auto self = weak.lock()) {
                (*self)->offlineTimePassed(std::llround(seconds * kContentRate));
            }
        });
        backend = std::move(offline);
    } else {
        backend = AudioBackendFactory::create(c.backend, *m_graph, m_mainLoop, c.backendOptions);
        if (auto* jack = dynamic_cast<JackBackend*>(backend.get())) {
            // Connections to other applications changed: make sure the graph runs.
            std::weak_ptr<KVAudioEngine*> weak = m_self;
            jack->setStateChangedHandler([weak, jack] {
                auto self = weak.lock();
                if (self && jack->isServerRunning()) (*self)->restartEngine();
            });
        }
        // The device going away (a JACK server, a sound card): hold, and resume where we were
        // once the back end has one again.
        if (backend) {
            std::weak_ptr<KVAudioEngine*> weak = m_self;
            backend->setDeviceHandler([weak](bool present) {
                auto self = weak.lock();
                if (!self) return;
                if (present) {
                    (*self)->outputBack();
                } else {
                    (*self)->outputLost();
                }
            });
        }
    }
    const bool realTime = backend && backend->isRealTime();
    m_graph->setBackend(std::move(backend));
    m_reader = std::make_unique<BlockReader>(realTime);
    if (realTime) {
        m_renderLoop = std::make_unique<RenderTimeLoop>(std::chrono::milliseconds(20), [this] {
            const ScopedThreadRole render(ThreadRole::Render);
            updateRenderTime();
        });
    }
    m_graph->start();  // a failure is ignored: players start once the graph runs
    if (c.registersMetronome) MetronomeState::setShared(this);
}

KVAudioEngine::~KVAudioEngine() {
    stopThreads();
    m_self.reset();
    m_graph->stop();
    if (MetronomeState::shared() == this) MetronomeState::setShared(nullptr);
}

void KVAudioEngine::stopThreads() {
    KORVANE_ASSERT_MAIN_THREAD();
    if (m_renderLoop) m_renderLoop->stop();
    m_reader->stop();
}

void KVAudioEngine::install(std::unique_ptr<KVAudioEngine> engine) {
    KORVANE_ASSERT_MAIN_THREAD();
    installedEngine() = std::move(engine);
}

KVAudioEngine* KVAudioEngine::instance() { return installedEngine().get(); }

// ---- helpers ----

void KVAudioEngine::postLater(double seconds, std::function<void(KVAudioEngine&)> task) {
    std::weak_ptr<KVAudioEngine*> weak = m_self;
    m_mainLoop.after(seconds, [weak, task = std::move(task)] {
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

bool KVAudioEngine::canPost() const { return !isRendering() && !isPreviewMode(); }

void KVAudioEngine::notifyListeners(double beatIndex) {
    // A copy: a listener may remove itself while being told.
    const std::vector<KVAudioEngineListener*> listeners = m_listeners;
    for (KVAudioEngineListener* listener : listeners) {
        if (std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end()) {
            listener->beatPositionDidChange(beatIndex);
        }
    }
}

// ---- transport ----

void KVAudioEngine::play() {
    KORVANE_ASSERT_MAIN_THREAD();
    std::shared_ptr<VXTrackItem> pending;
    bool scheduleFirst = false;
    int countIn = 0;
    std::string session;
    {
        Lock lock(m_mutex);
        if (currentGenre() == nullptr || !m_currentTrack) return;
        pending = m_pendingTrackItem;
        scheduleFirst = m_scheduledBlocks.empty();
        countIn = m_countIn;
        session = m_sessionId;
    }
    if (pending) {
        setCurrentTrackItem(pending, true);
        return;
    }
    // Scheduling reads files: never with the engine mutex held.
    if (scheduleFirst) {
        if (countIn == 2) {
            scheduleCountIn(2, std::nullopt);
        } else if (countIn == 1) {
            scheduleSingleCountIn();
        } else {
            scheduleFirstTrackItem(true, session);
        }
    }
    // The blocks after the first are read while the players start.
    std::optional<Request> ahead;
    {
        Lock lock(m_mutex);
        ahead = readRequestLocked(m_graph->player(0).playerTime());
    }
    if (ahead) postRead(*ahead);
    if (m_graph->isRunning()) {
        startPlay();
    } else {
        m_graph->start();
        checkFaults();
        postLater(0.1, [](KVAudioEngine& engine) { engine.startPlay(); });
    }
}

void KVAudioEngine::startPlay() {
    KORVANE_ASSERT_MAIN_THREAD();
    Lock lock(m_mutex);
    if (!isPlaying()) report("Playback started");
    m_status = kStatusPlaying;
    PlayerNode& first = m_graph->player(0);
    const AudioTime last = first.lastRenderTime();
    const auto startTime =
        last.sampleTime + static_cast<std::int64_t>(first.outputFormat().sampleRate * kStartDelay);
    for (int i = 0; i < kPlayerCount; ++i) m_graph->player(i).play(startTime);
    lock.unlock();
    if (canPost()) m_notifications.post(kPlaybackStartedNotification, this);
}

void KVAudioEngine::pause() {
    KORVANE_ASSERT_MAIN_THREAD();
    Lock lock(m_mutex);
    if (isPlaying()) {
        report("Playback paused");
        postSoon([](KVAudioEngine& engine) { engine.report("Playback rewound"); });
    }
    for (int i = 0; i < kPlayerCount; ++i) m_graph->player(i).pause();
    m_status = kStatusPaused;
    lock.unlock();
    switchRecordingOff();
    if (canPost()) m_notifications.post(kPlaybackStoppedNotification, this);
}

void KVAudioEngine::switchRecordingOff() {
    if (isRecording()) m_recording->setIsRecording(false);
}

void KVAudioEngine::setIsRecording(bool recording) {
    KORVANE_ASSERT_MAIN_THREAD();
    if (m_recording != nullptr) m_recording->setIsRecording(recording);
}

bool KVAudioEngine::isRecording() const {
    return m_recording != nullptr && m_recording->isRecording();
}

std::filesystem::path KVAudioEngine::recordedFilePath(bool working) const {
    return m_recording != nullptr ? m_recording->recordedFilePath(working)
                                  : std::filesystem::path();
}

std::filesystem::path KVAudioEngine::recordedFilePathForTrack(const VXTrack& track) const {
    return m_recording != nullptr ? m_recording->recordedFilePathForTrack(track)
                                  : std::filesystem::path();
}

void KVAudioEngine::setIsRendering(bool rendering) {
    KORVANE_ASSERT_MAIN_THREAD();
    m_isRendering.store(rendering, std::memory_order_release);
}

void KVAudioEngine::stop(bool quiet, bool enteringPreviewMode) {
    KORVANE_ASSERT_MAIN_THREAD();
    Lock lock(m_mutex);
    if (status() != kStatusStopped) {
        postSoon([](KVAudioEngine& engine) { engine.report("Playback rewound"); });
    }
    m_sessionId = makeUuidString();
    for (int i = 0; i < kPlayerCount; ++i) {
        PlayerNode& player = m_graph->player(i);
        player.pause();
        player.stop();
        player.reset();
    }
    m_isPreviewMode = enteringPreviewMode;
    m_nextBlockHasCymbal = false;
    m_shouldStop = false;
    m_nextPlayerFrame = 0;
    m_playedFrames = 0;
    m_lastEndedSerial = m_blockSerial;
    m_previousProcessedBlock.reset();
    m_lastPlayedOut.reset();
    m_pendingRequest.reset();
    m_ready.clear();
    m_readInFlight = false;
    ++m_requestSerial;
    m_graph->stop();
    m_status = kStatusStopped;
    m_pendingTrackItem.reset();
    m_scheduledBlocks.clear();
    m_framesConsumedOnCurrentBlock = 0;
    // A count-in cut short never reaches its own end, which would reset these.
    m_isCounting = false;
    m_graph->player(kSupportPlayer).setVolume(0.5f);
    lock.unlock();
    switchRecordingOff();
    if (!quiet && canPost()) {
        notifyListeners(0.0);
        m_notifications.post(kPlaybackStoppedNotification, this);
    }
}

void KVAudioEngine::stopEngine(bool enteringPreviewMode) { stop(false, enteringPreviewMode); }

void KVAudioEngine::stopCurrentSession() {
    KORVANE_ASSERT_MAIN_THREAD();
    {
        Lock lock(m_mutex);
        m_sessionId.clear();
    }
    stop(false, false);
}

void KVAudioEngine::restartEngine() {
    KORVANE_ASSERT_MAIN_THREAD();
    // Without a device there is nothing to start (and a refusal would count as a fault).
    if (isOutputLost()) return;
    if (!m_graph->isRunning()) m_graph->start();
}

void KVAudioEngine::outputLost() {
    KORVANE_ASSERT_MAIN_THREAD();
    {
        // Under the engine's lock: a render-time step under way finishes first, later ones hold.
        Lock lock(m_mutex);
        if (m_outputLost.exchange(true, std::memory_order_acq_rel)) return;
    }
    // Nothing pulls the graph now; stopped, it lets the back end join a server again. The
    // players keep their place, which `outputBack` resumes from.
    m_graph->stop();
    if (!isRendering()) m_notifications.post(kOutputLostNotification, this);
}

void KVAudioEngine::outputBack() {
    KORVANE_ASSERT_MAIN_THREAD();
    if (!m_outputLost.exchange(false, std::memory_order_acq_rel)) return;
    headphoneStatusChanged();
    if (!isRendering()) m_notifications.post(kOutputBackNotification, this);
}

void KVAudioEngine::headphoneStatusChanged() {
    KORVANE_ASSERT_MAIN_THREAD();
    // Our graph reconnects itself; what is left is to run it again and resume where we were.
    restartEngine();
    std::shared_ptr<VXTrackItem> item;
    bool playing = false;
    {
        Lock lock(m_mutex);
        auto current = m_scheduledBlocks.currentAudioBlock();
        if (!current || !current->trackItem) return;
        m_assets.setFramesToSkip(m_framesConsumedOnCurrentBlock);
        playing = isPlaying();
        item = current->trackItem;
    }
    setCurrentTrackItem(item, playing);
}

// ---- content ----

std::shared_ptr<VXTrack> KVAudioEngine::currentTrack() const {
    Lock lock(m_mutex);
    return m_currentTrack;
}

void KVAudioEngine::setCurrentTrack(std::shared_ptr<VXTrack> track) {
    KORVANE_ASSERT_MAIN_THREAD();
    if (track == currentTrack()) return;
    {
        Lock lock(m_mutex);
        m_sessionId.clear();
    }
    stop(false, false);
    {
        Lock lock(m_mutex);
        m_loopStartBarNumber = 0;
        const std::int64_t barBeats = beatsPerBar();
        const std::uint64_t beats = track ? track->beatsInTrack() : 0;
        if (barBeats <= 0 || beats < static_cast<std::uint64_t>(barBeats)) {
            m_loopEndBarNumber = 2;
        } else {
            m_loopEndBarNumber = static_cast<std::int64_t>(
                std::min<std::uint64_t>(beats / static_cast<std::uint64_t>(barBeats),
                                        std::numeric_limits<std::int64_t>::max()));
        }
        m_currentTrack = std::move(track);
    }
    restartTrack();
    updateTrackStates();
    warmFilesForSelection();
}

void KVAudioEngine::setCurrentStyle(const VXStyle* style) {
    KORVANE_ASSERT_MAIN_THREAD();
    if (style == nullptr || style == currentStyle()) return;
    if (m_analytics != nullptr) {
        m_analytics->event("Style Changed", {{"GenreName", style->genre().name()},
                                             {"StyleNumber", std::to_string(style->number())}});
    }
    stopCurrentSession();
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
    setIsMetronomeMute(true);
    if (canPost()) m_notifications.post(kGenreChangedNotification, this);
}

void KVAudioEngine::restartTrack() {
    KORVANE_ASSERT_MAIN_THREAD();
    {
        Lock lock(m_mutex);
        m_scheduledBlocks.clear();
        m_ready.clear();
        m_readInFlight = false;
        ++m_requestSerial;
        m_lastPlayedOut.reset();
        m_framesConsumedOnCurrentBlock = 0;
        m_nextPlayerFrame = 0;
        m_lastEndedSerial = m_blockSerial;
        m_assets.calculateFramesPerBeat();
    }
    notifyListeners(0.0);
}

void KVAudioEngine::setLoopStartBarNumber(std::int64_t bar) {
    KORVANE_ASSERT_MAIN_THREAD();
    Lock lock(m_mutex);
    m_loopStartBarNumber = bar;
}

void KVAudioEngine::setLoopEndBarNumber(std::int64_t bar) {
    KORVANE_ASSERT_MAIN_THREAD();
    Lock lock(m_mutex);
    m_loopEndBarNumber = bar;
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
    m_graph->timePitch().setRate(static_cast<float>(speedFactor));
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
    std::erase(m_listeners, listener);
}

std::vector<double> KVAudioEngine::channelPower() const {
    Lock lock(m_mutex);
    return m_channelPower;
}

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
    for (const auto& block : m_scheduledBlocks.blocks()) copies.push_back(*block);
    return copies;
}

std::int64_t KVAudioEngine::framesConsumedOnCurrentBlock() const {
    Lock lock(m_mutex);
    return m_framesConsumedOnCurrentBlock;
}

// ---- render-time loop ----

void KVAudioEngine::offlineTimePassed(std::int64_t frames) {
    KORVANE_ASSERT_MAIN_THREAD();
    const std::int64_t end = m_offlineFrames + std::max<std::int64_t>(frames, 0);
    while (m_offlineNextStep <= end) {
        m_offlineFrames = m_offlineNextStep;
        if (m_offlineClock) m_offlineClock(static_cast<double>(m_offlineFrames) / kContentRate);
        {
            // The step runs here as it would on the render-time thread.
            const ScopedThreadRole render(ThreadRole::Render);
            updateRenderTime();
        }
        m_offlineNextStep += kRenderStepFrames;
    }
    m_offlineFrames = end;
    if (m_offlineClock) m_offlineClock(static_cast<double>(m_offlineFrames) / kContentRate);
}

void KVAudioEngine::updateRenderTime() {
    KORVANE_ASSERT_RENDER_THREAD();
    const auto began = std::chrono::steady_clock::now();
    std::optional<Request> request;
    bool meterNews = false;
    {
        Lock lock(m_mutex);
        // While the device is away nothing plays: the play head and the place to resume from
        // hold (the stopped graph's output position reads 0). Set under this lock.
        if (isOutputLost()) return;
        // The players' own timeline: what has gone into the mix, at any speed, exactly.
        const std::int64_t played = m_graph->player(0).playerTime();
        std::vector<std::shared_ptr<const AudioBuffer>> buffers;
        const std::int64_t frameDifference =
            std::clamp<std::int64_t>(played - m_playedFrames, 0, kMaxBlockFrames);
        checkCurrentRenderBuffer(played, buffers);
        checkChannelPower(buffers.empty() ? nullptr : &buffers, frameDifference);
        m_playedFrames = played;
        meterNews = isPlaying() || m_channelPower != m_postedChannelPower;
        if (meterNews) m_postedChannelPower = m_channelPower;
        request = std::move(m_pendingRequest);
        m_pendingRequest.reset();
    }
    // The successor is read on the reader; the session check after the read drops it if the
    // user stopped meanwhile.
    if (request) postRead(*request);
    checkFaults();
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    if (took > m_longestStepSeconds.load(std::memory_order_relaxed)) {
        m_longestStepSeconds.store(took, std::memory_order_relaxed);
    }

    // Stopped or paused, the main thread sleeps until the meters change.
    if (isPreviewMode() || !meterNews) return;
    postSoon([](KVAudioEngine& engine) {
        if (engine.isRendering()) return;  // the rendering progress belongs to recording
        engine.m_notifications.post(kChannelPowerNotification, &engine);
        if (engine.isPlaying() && !engine.isCounting()) engine.notifyListeners(engine.beatIndex());
    });
}

void KVAudioEngine::checkCurrentRenderBuffer(
    std::int64_t played, std::vector<std::shared_ptr<const AudioBuffer>>& buffers) {
    if (!isPlaying()) {
        // Reading ahead starts as soon as the first block is queued.
        if (auto request = readRequestLocked(played)) m_pendingRequest = std::move(request);
        return;
    }
    // What was read ahead and no longer matches the track is read again; what is due goes to
    // the players; edits of queued blocks' levels follow them there.
    validateReadyLocked();
    commitDueLocked(played);
    refreshQueuedLevelsLocked();
    auto current = m_scheduledBlocks.currentAudioBlock();
    // Blocks played out leave the queue; a block is current from its first frame on the grid.
    while (current && played >= Saturating::add(current->playerStart, current->frameCount) &&
           m_scheduledBlocks.size() > 1) {
        m_lastPlayedOut = current;
        m_scheduledBlocks.currentAudioBlockEnded();
        current = m_scheduledBlocks.currentAudioBlock();
    }
    if (auto request = readRequestLocked(played)) m_pendingRequest = std::move(request);
    if (!current) {
        m_beatIndex = 0.0;
        return;
    }
    if (played >= Saturating::add(current->playerStart, current->frameCount)) {
        // The newest block has played out and nothing follows (yet): a late successor will be
        // entered at its offset on the grid, so the position keeps counting past the end.
        m_framesConsumedOnCurrentBlock = played - current->playerStart;
        m_beatIndex = 0.0;
        return;
    }
    if (isCounting() || played < current->playerStart) {
        m_framesConsumedOnCurrentBlock = 0;
        return;
    }
    m_framesConsumedOnCurrentBlock = played - current->playerStart;
    checkBeatIndexForCurrentBlock(*current);
    m_previousProcessedBlock = current;
    // The meters show the block heard now, which at other speeds may still be the one before.
    const double heard =
        static_cast<double>(m_graph->outputPlayerTime()) -
        m_graph->outputLatencySeconds() * static_cast<double>(kContentRate) * speedFactor();
    const auto sounding = blockAtLocked(heard);
    const auto& metered = sounding ? sounding : current;
    m_meterPosition =
        std::max<std::int64_t>(static_cast<std::int64_t>(heard) - metered->playerStart, 0);
    buffers = metered->buffers;
}

std::shared_ptr<KVScheduledAudioBlock> KVAudioEngine::blockAtLocked(double time) const {
    const auto holds = [time](const std::shared_ptr<KVScheduledAudioBlock>& block) {
        return block && time >= static_cast<double>(block->playerStart) &&
               time < static_cast<double>(Saturating::add(block->playerStart, block->frameCount));
    };
    if (holds(m_lastPlayedOut)) return m_lastPlayedOut;
    for (const auto& block : m_scheduledBlocks.blocks()) {
        if (holds(block)) return block;
    }
    return nullptr;
}

void KVAudioEngine::checkBeatIndexForCurrentBlock(KVScheduledAudioBlock& block) {
    const std::int64_t fpb = framesPerBeat();
    // The play head shows what is heard: the frames still in the stretcher and on their way to
    // the speaker are not counted yet.
    const double heard = m_graph->outputPlayerTime() - m_graph->outputLatencySeconds() *
                                                           static_cast<double>(kContentRate) *
                                                           speedFactor();
    if (fpb <= 0) {
        m_beatIndex = 0.0;
        return;
    }
    const auto sounding = blockAtLocked(heard);
    const KVScheduledAudioBlock& at = sounding ? *sounding : block;
    const double into = std::max(heard - static_cast<double>(at.playerStart), 0.0);
    // In double precision: a saturated frame start cannot overflow the sum.
    m_beatIndex = (into + static_cast<double>(at.frameStart)) / static_cast<double>(fpb);
}

KVAudioEngine::PlaybackFaults KVAudioEngine::playbackFaults() const {
    PlaybackFaults faults;
    for (int i = 0; i < m_graph->playerCount(); ++i) {
        faults.starvedFrames += m_graph->player(i).starvedFrames();
    }
    faults.lateBlocks = m_lateBlocks.load(std::memory_order_relaxed);
    faults.xruns = m_graph->deviceXruns();
    faults.startFailures = m_graph->startFailures();
    return faults;
}

void KVAudioEngine::checkFaults() {
    const PlaybackFaults faults = playbackFaults();
    {
        Lock lock(m_mutex);
        if (faults == m_reportedFaults) return;
        m_reportedFaults = faults;
    }
    if (!faults.any() || isRendering()) return;
    postSoon([](KVAudioEngine& engine) {
        engine.m_notifications.post(kPlaybackFaultNotification, &engine);
    });
}

bool KVAudioEngine::readerIdle() const { return m_reader->idle(); }

void KVAudioEngine::warmFilesForSelection() {
    std::vector<std::filesystem::path> paths;
    {
        Lock lock(m_mutex);
        paths = m_assets.styleFiles();
        const std::int64_t channels = numberOfChannels();
        for (const auto& item : itemsSnapshot()) {
            for (std::int64_t n = 0; n < channels; ++n) {
                if (auto path = m_assets.assetPathForChannel(static_cast<std::size_t>(n), *item)) {
                    paths.push_back(std::move(*path));
                }
            }
        }
    }
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    // One file per task: a block read waits for one decode at most, never for the whole list.
    std::vector<BlockReader::Task> tasks;
    tasks.reserve(paths.size());
    std::weak_ptr<KVAudioEngine*> weak = m_self;
    for (auto& path : paths) {
        tasks.emplace_back([weak, path = std::move(path)] {
            if (auto self = weak.lock()) (*self)->m_assets.warmFile(path);
        });
    }
    m_reader->warm(std::move(tasks));
}

}  // namespace korvane
