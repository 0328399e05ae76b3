// Transport of KVAudioEngine: play, pause, stop, and the device going away and coming back.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "engine/BlockReader.h"
#include "engine/KVAudioEngine.h"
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

// The players start this long after `startPlay`, in single precision as the clock math is.
constexpr float kStartDelay = 0.1f;

}  // namespace

// ---- transport ----

void KVAudioEngine::play() {
    // Reads the pending item, queue state, count-in setting and session under the lock, then
    // schedules without it. A pending item left by setCurrentTrackItem with play false takes over:
    // that call stops, queues the item and calls play again with the pending item cleared.
    KORVANE_ASSERT_MAIN_THREAD();
    std::shared_ptr<VXTrackItem> pending;
    bool scheduleFirst = false;
    int countIn = 0;
    std::string session;
    {
        Lock lock(m_mutex);
        // Without a genre or a track nothing is scheduled and the players are not started.
        if (currentGenre() == nullptr || !m_currentTrack) return;
        pending = m_pendingTrackItem;
        // Only an empty queue gets a count-in or first block; after a pause the queued blocks
        // carry on from where they were.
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
        // A setting of 2 counts in two bars and 1 counts in one bar; any other value starts the
        // first block at once, interrupting whatever the players hold.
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
    // A stopped graph is started first and given 0.1 s before the players are started; its start
    // failures are counted in checkFaults.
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
    // Read before the lock, so only a change from not playing reports a start; a repeated call
    // still restarts the players and posts the notification.
    const bool started = !isPlaying();
    Lock lock(m_mutex);
    m_status = kStatusPlaying;
    PlayerNode& first = m_graph->player(0);
    const AudioTime last = first.lastRenderTime();
    // All players start together on the same sample, kStartDelay after the last rendered one: at
    // 48000 Hz that is about 4800 frames ahead.
    const auto startTime =
        last.sampleTime + static_cast<std::int64_t>(first.outputFormat().sampleRate * kStartDelay);
    for (int i = 0; i < kPlayerCount; ++i) m_graph->player(i).play(startTime);
    lock.unlock();
    if (started) report("Playback started");
    if (canPost()) m_notifications.post(kPlaybackStartedNotification, this);
}

void KVAudioEngine::pause() {
    KORVANE_ASSERT_MAIN_THREAD();
    const bool wasPlaying = isPlaying();
    Lock lock(m_mutex);
    // The queue, session and position are kept, so the next play resumes them instead of
    // scheduling a first block.
    for (int i = 0; i < kPlayerCount; ++i) m_graph->player(i).pause();
    m_status = kStatusPaused;
    lock.unlock();
    if (wasPlaying) {
        report("Playback paused");
        // The rewind report follows the pause report on a later turn of the main loop.
        postSoon([](KVAudioEngine& engine) { engine.report("Playback rewound"); });
    }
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
    // While set, the render step posts no meter or fault notifications and lookForEdits leaves the
    // plan alone.
    m_isRendering.store(rendering, std::memory_order_release);
}

void KVAudioEngine::stop(bool quiet, bool enteringPreviewMode) {
    KORVANE_ASSERT_MAIN_THREAD();
    const bool rewinds = status() != kStatusStopped;
    Lock lock(m_mutex);
    // A fresh session id makes every read, scheduling answer or count-in completion still carrying
    // the old one drop itself.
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
    // Every block scheduled so far counts as ended, so no completion of the old session is waited
    // for.
    m_lastEndedSerial = m_blockSerial;
    m_previousProcessedBlock.reset();
    m_lastPlayedOut.reset();
    m_pendingRequest.reset();
    m_ready.clear();
    m_readInFlight = false;
    // Bumping the serial keeps an answer to an older read request from clearing the flag for a
    // newer one.
    ++m_requestSerial;
    m_graph->stop();
    m_status = kStatusStopped;
    m_pendingTrackItem.reset();
    m_scheduledBlocks.clear();
    m_framesConsumedOnCurrentBlock = 0;
    // A count-in cut short never reaches its own end, which would reset these.
    m_isCounting = false;
    // The support player, which carries the count-in, returns to half volume.
    m_graph->player(kSupportPlayer).setVolume(0.5f);
    lock.unlock();
    if (rewinds) postSoon([](KVAudioEngine& engine) { engine.report("Playback rewound"); });
    switchRecordingOff();
    // A quiet stop still switches recording off but leaves listeners and the stopped notification
    // untouched.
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

void KVAudioEngine::restartEngine() { m_output.restart(); }

void KVAudioEngine::outputLost() { m_output.lost(); }

void KVAudioEngine::outputBack() { m_output.back(); }

void KVAudioEngine::headphoneStatusChanged() { m_output.routeChanged(); }

// Replays the current item from the frame it had reached: with 12000 frames consumed, the next
// block read skips 12000 frames. Playing stays playing; otherwise the item is left pending for the
// next play.
void KVAudioEngine::resumeWhereItWas() {
    KORVANE_ASSERT_MAIN_THREAD();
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

}  // namespace korvane
