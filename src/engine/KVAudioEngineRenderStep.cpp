// The render-time step of KVAudioEngine: follow the players' timeline, advance the block queue,
// place the play head, meter and report faults.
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
#include "platform/audio/graph/JackBackend.h"
#include "platform/audio/graph/OfflineBackend.h"

namespace korvane {

// ---- render-time loop ----

void KVAudioEngine::offlineTimePassed(std::int64_t frames) {
    KORVANE_ASSERT_MAIN_THREAD();
    m_offlineSteps.timePassed(frames);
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
        meterNews = m_meter.takeNews(isPlaying());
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
        // Edits made since are in the plan the next step reads (an offline engine looks before
        // each step).
        if (engine.m_renderLoop) engine.lookForEdits();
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
    // The plan this step began with, or one a setter made since.
    sendQueuedLevelsLocked(*m_plan);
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

}  // namespace korvane
